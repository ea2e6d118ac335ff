#pragma once

#include <QString>
#include <QStringList>

namespace oravel {

// What a start of the program asks for: the files and URLs it was given (as
// URIs) and whether to read the current selection.
struct LaunchRequest {
    QStringList uris;
    bool readSelection = false;

    // Paths become file URIs against the working folder; "oravel:" URLs and
    // other URIs stay as written.
    [[nodiscard]] static LaunchRequest parse(const QStringList &arguments, const QString &workingFolder);

    friend bool operator==(const LaunchRequest &, const LaunchRequest &) = default;
};

} // namespace oravel
