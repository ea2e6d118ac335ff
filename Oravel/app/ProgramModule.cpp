#include "app/ProgramModule.h"

#include "platform/Logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace oravel {

QString programModulePath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                           + QLatin1String(ORAVEL_PROGRAM_MODULE));
}

int runProgramModule(const QString &path, const LaunchRequest &request)
{
    // Never unloaded: the program's objects live until the process ends.
    QLibrary module(path);
    if (!module.load()) {
        qCCritical(lcApp).noquote() << "Cannot load the program:" << module.errorString();
        return 1;
    }
    const auto entry = reinterpret_cast<decltype(&oravelProgramMain)>(module.resolve("oravelProgramMain"));
    if (!entry) {
        qCCritical(lcApp).noquote() << "Cannot start the program:" << path << "has no entry";
        return 1;
    }
    return entry(request);
}

} // namespace oravel
