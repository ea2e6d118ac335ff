#pragma once

#include <QDir>
#include <QString>
#include <QUrl>

namespace oravel {

// A file argument as file managers and shells give it: a path (relative to
// the working folder) or a URI.
[[nodiscard]] inline QUrl fileArgumentURL(const QString &argument)
{
    return QUrl::fromUserInput(argument, QDir::currentPath(), QUrl::AssumeLocalFile);
}

} // namespace oravel
