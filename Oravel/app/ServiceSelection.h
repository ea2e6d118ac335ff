#pragma once

#include <QString>
#include <QUrl>
#include <optional>

class QMimeData;

namespace oravel {

// What a selection handed over by Read Selection holds: text (rich text
// preferred, converted) or a selected file.
struct ServiceSelection {
    enum class Kind { text, file };

    // The answer to a selection with nothing readable in it.
    static constexpr auto nothingReadable = "Select readable text or a supported document and try again.";

    Kind kind = Kind::text;
    QString text;
    QUrl url;

    static ServiceSelection fromText(QString text) { return { Kind::text, std::move(text), {} }; }
    static ServiceSelection file(QUrl url) { return { Kind::file, {}, std::move(url) }; }

    // HTML that converts to non-blank text, then RTF with non-blank text,
    // then the first file, then non-blank plain text; nothing otherwise.
    [[nodiscard]] static std::optional<ServiceSelection> read(const QMimeData &data);

    friend bool operator==(const ServiceSelection &, const ServiceSelection &) = default;
};

} // namespace oravel
