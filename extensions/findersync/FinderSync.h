#pragma once

#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

namespace oravel {

// The "Oravel" entry of the file managers: the program is opened with
// "oravel://finder?path=<absolute path>" and asks the user to confirm that
// file; the file is neither copied nor opened here.
class FinderSync {
public:
    enum class Outcome { launched, noApplication, launchFailed };
    enum class Level { normal, error };

    struct Services {
        std::function<bool(const QString &url)> open;
        std::function<bool()> applicationReachable;
        // One fixed "phase=..." text per step.
        std::function<void(const char *message, Level level)> log;
    };

    explicit FinderSync(Services services);

    // The same files the program's own import takes.
    [[nodiscard]] static bool isSupportedFile(const QUrl &url);
    // The one selected file when it is a supported file, not a folder.
    [[nodiscard]] static std::optional<QUrl> selectedTarget(const QStringList &arguments);
    // "oravel://finder" with the path as its "path" query item, when there is a target.
    [[nodiscard]] static QString handoffURL(const std::optional<QUrl> &target);

    // The entry was chosen with these files.
    Outcome sendToOravel(const QStringList &arguments);

private:
    Services m_services;
};

} // namespace oravel
