#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

namespace oravel {

// What one run of oravel-share was given.
struct ShareInput {
    // Paths or file URIs; the first one is shared.
    QStringList files;
    std::optional<QString> url;
    std::optional<QString> text;
    // Text read from standard input when nothing else was given.
    std::optional<QString> standardInput;
};

// One share: the item goes into the inbox and the program is woken for it.
// A file wins over a link, a link over text, text over standard input.
class ShareRequest {
public:
    // Hands the wake URL to the program; false when nobody took it.
    using Wake = std::function<bool(const QString &url)>;

    explicit ShareRequest(Wake wake);

    // Runs the share; nothing on success, else the sentence the user sees.
    [[nodiscard]] std::optional<QString> handle(const ShareInput &input);

    [[nodiscard]] static QString failureSentence();

private:
    [[nodiscard]] std::optional<QString> depositAndWake(
        const std::optional<QString> &text, const std::optional<QUrl> &file);
    [[nodiscard]] std::optional<QString> finish(bool succeeded);

    Wake m_wake;
};

} // namespace oravel
