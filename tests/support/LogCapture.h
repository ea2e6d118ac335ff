#pragma once

#include <QByteArray>
#include <QStringList>

namespace oravel::test {

// Collects the messages of one logging category (at every level) while it
// lives; other messages go on to the previous handler.
class LogCapture {
public:
    explicit LogCapture(QByteArray category);
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    [[nodiscard]] const QStringList &messages() const { return m_messages; }
    void clear() { m_messages.clear(); }

private:
    QByteArray m_category;
    QStringList m_messages;
};

} // namespace oravel::test
