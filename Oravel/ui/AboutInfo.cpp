#include "ui/AboutInfo.h"

#include <QCoreApplication>

namespace oravel {

namespace {

QString textOf(const QVariant &value)
{
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

QString AboutInfo::versionText() const
{
    // No build numbering exists yet: the build part stays empty until packaging sets "buildNumber".
    return versionText(QCoreApplication::applicationVersion(), qApp->property("buildNumber"));
}

QString AboutInfo::versionText(const QVariant &shortVersion, const QVariant &build)
{
    return QStringLiteral("Version ") + textOf(shortVersion) + QStringLiteral(" (") + textOf(build)
        + QStringLiteral(")");
}

} // namespace oravel
