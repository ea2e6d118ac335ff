#include "ui/AboutInfo.h"

namespace oravel {

namespace {

QString textOf(const QVariant &value)
{
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

// Both are stamped when the build is configured (Oravel/CMakeLists.txt).
QString AboutInfo::version()
{
    return QStringLiteral(ORAVEL_VERSION);
}

QString AboutInfo::buildNumber()
{
    return QStringLiteral(ORAVEL_BUILD_NUMBER);
}

QString AboutInfo::versionText() const
{
    return versionText(version(), buildNumber());
}

QString AboutInfo::versionText(const QVariant &shortVersion, const QVariant &build)
{
    return QStringLiteral("Version ") + textOf(shortVersion) + QStringLiteral(" (") + textOf(build)
        + QStringLiteral(")");
}

} // namespace oravel
