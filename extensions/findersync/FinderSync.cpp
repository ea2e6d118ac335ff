#include "extensions/findersync/FinderSync.h"

#include "extensions/common/CompanionArguments.h"
#include "import/ImportableFileTypes.h"

#include <QFileInfo>

namespace oravel {

FinderSync::FinderSync(Services services)
    : m_services(std::move(services))
{
}

bool FinderSync::isSupportedFile(const QUrl &url)
{
    return ImportableFileTypes::isSupported(url);
}

std::optional<QUrl> FinderSync::selectedTarget(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return std::nullopt;
    const QUrl url = fileArgumentURL(arguments.constFirst());
    if (!url.isLocalFile() || url.path().endsWith(u'/') || QFileInfo(url.toLocalFile()).isDir()
        || !isSupportedFile(url))
        return std::nullopt;
    return url;
}

QString FinderSync::handoffURL(const std::optional<QUrl> &target)
{
    QString url = QStringLiteral("oravel://finder");
    if (target)
        url += QStringLiteral("?path=")
            + QString::fromLatin1(QUrl::toPercentEncoding(target->toLocalFile(), "/"));
    return url;
}

FinderSync::Outcome FinderSync::sendToOravel(const QStringList &arguments)
{
    m_services.log("phase=actionStarted", Level::normal);
    const auto target = selectedTarget(arguments);
    // Without a file the program still opens, with nothing preselected.
    if (!target)
        m_services.log("phase=missingMenuTarget", Level::normal);
    if (!m_services.applicationReachable()) {
        m_services.log("phase=invalidContainingApp", Level::normal);
        return Outcome::noApplication;
    }
    m_services.log("phase=launchRequested", Level::normal);
    if (!m_services.open(handoffURL(target))) {
        m_services.log("phase=launchFailed", Level::error);
        return Outcome::launchFailed;
    }
    m_services.log("phase=launchAccepted", Level::normal);
    return Outcome::launched;
}

} // namespace oravel
