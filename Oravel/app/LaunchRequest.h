#pragma once

#include <QString>
#include <QStringList>

namespace oravel {

// What a start of the program asks for: the files and URLs it was given (as
// URIs), whether to read the current selection ("--read-selection") and
// whether to read the clipboard ("--read-clipboard", the launcher's action).
struct LaunchRequest {
    QStringList uris;
    bool readSelection = false;
    bool readClipboard = false;

    // Paths become file URIs against the working folder; "oravel:" URLs and
    // other URIs stay as written.
    [[nodiscard]] static LaunchRequest parse(const QStringList &arguments, const QString &workingFolder);
    // This start's request: the application's arguments against the working
    // folder. A GUI application has taken its own options (-platform …) out.
    [[nodiscard]] static LaunchRequest ofApplication();

    friend bool operator==(const LaunchRequest &, const LaunchRequest &) = default;
};

} // namespace oravel
