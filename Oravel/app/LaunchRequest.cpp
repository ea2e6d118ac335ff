#include "app/LaunchRequest.h"

#include <QCoreApplication>
#include <QDir>
#include <QUrl>

namespace oravel {

namespace {

// A scheme of at least two characters before ":" (so "C:" style names and
// plain file names stay paths).
bool isURI(const QString &argument)
{
    if (argument.startsWith(QLatin1Char('/')))
        return false;
    const QUrl url(argument, QUrl::TolerantMode);
    return url.isValid() && url.scheme().size() > 1;
}

} // namespace

LaunchRequest LaunchRequest::parse(const QStringList &arguments, const QString &workingFolder)
{
    LaunchRequest request;
    const QDir folder(workingFolder);
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--read-selection"))
            request.readSelection = true;
        else if (argument == QLatin1String("--read-clipboard"))
            request.readClipboard = true;
        else if (argument.isEmpty() || argument.startsWith(QLatin1Char('-')))
            continue;
        else if (isURI(argument))
            request.uris.append(argument);
        else
            request.uris.append(QUrl::fromLocalFile(QDir::cleanPath(folder.absoluteFilePath(argument)))
                                    .toString(QUrl::FullyEncoded));
    }
    return request;
}

LaunchRequest LaunchRequest::ofApplication()
{
    return parse(QCoreApplication::arguments().mid(1), QDir::currentPath());
}

} // namespace oravel
