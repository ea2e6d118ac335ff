#include "app/ProgramModule.h"

#include "platform/ModuleFolder.h"

#include <type_traits>

namespace oravel {

QString programModulePath(ProgramEntry entry)
{
    return moduleFolder()
        + (entry == ProgramEntry::program ? QStringLiteral("/oravel-program.so")
                                          : QStringLiteral("/oravel-selection.so"));
}

int runProgramModule(const QString &path, ProgramEntry entry, int &argc, char **argv)
{
    static_assert(std::is_same_v<decltype(&oravelProgramMain), decltype(&oravelHandOverSelection)>);
    const char *name = entry == ProgramEntry::program ? "oravelProgramMain" : "oravelHandOverSelection";
    const auto run = reinterpret_cast<decltype(&oravelProgramMain)>(moduleEntry(path, name));
    return run ? run(argc, argv) : 1;
}

} // namespace oravel
