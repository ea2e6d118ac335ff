#include "app/ProgramModule.h"

#include "platform/ModuleFolder.h"

namespace oravel {

QString programModulePath()
{
    return moduleFolder() + QStringLiteral("/oravel-program.so");
}

int runProgramModule(const QString &path, const LaunchRequest &request)
{
    const auto entry = reinterpret_cast<decltype(&oravelProgramMain)>(moduleEntry(path, "oravelProgramMain"));
    return entry ? entry(request) : 1;
}

} // namespace oravel
