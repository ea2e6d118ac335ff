#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QStringView>
#include <optional>

namespace oravel::json {

// Writes compact JSON straight into bytes: the bytes QJsonDocument::Compact
// gives for the same tree, without building one. Object keys must come in the
// order QJsonObject keeps them (ascending UTF-16 code units: for ASCII keys,
// byte order, capitals first). Unlike Qt, which writes null for them, a
// non-finite number refuses the whole document.
class Writer {
public:
    explicit Writer(qsizetype expectedSize = 0);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(QLatin1StringView name); // a plain ASCII name, written as it is

    void value(QStringView text);
    void value(qint64 number);
    void value(quint64 number); // every digit, as json::compactBytes writes it
    void value(double number);
    void value(bool flag);
    void value(const char *) = delete; // would otherwise become a Boolean

    // A number, string or Boolean as its value, a list as an array, anything
    // else through its own writeJson(Writer &, const T &).
    template <class T> void write(const T &item)
    {
        if constexpr (requires { value(item); }) {
            value(item);
        } else if constexpr (requires { item.begin(); }) {
            beginArray();
            for (const auto &element : item)
                write(element);
            endArray();
        } else {
            writeJson(*this, item);
        }
    }

    template <class T> void field(QLatin1StringView name, const T &fieldValue)
    {
        key(name);
        write(fieldValue);
    }

    // Absent fields (std::optional, OutOfLine) have no key.
    template <class Optional> void fieldIfPresent(QLatin1StringView name, const Optional &fieldValue)
    {
        if (fieldValue)
            field(name, *fieldValue);
    }

    // The document cannot be written; take() gives none.
    void refuse() { m_refused = true; }

    // The bytes written, or none when refused.
    [[nodiscard]] std::optional<QByteArray> take();

private:
    void separate();
    void writeString(QStringView text);

    QByteArray m_bytes;
    bool m_first = true; // nothing written yet in the innermost object or array
    bool m_afterKey = false;
    bool m_refused = false;
};

} // namespace oravel::json
