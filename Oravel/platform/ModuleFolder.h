#pragma once

#include <QString>
#include <QtGlobal>

namespace oravel {

// The folder of the program's own modules, "<libdir>/oravel", found from the
// running executable's folder: the same path in the build tree and installed,
// for the program's front and for the test and benchmark programs (each one
// folder below the build's top, as the front is below the prefix).
[[nodiscard]] QString moduleFolder();

// The entry function of the module at that path; none, with the reason
// logged, when the module cannot be loaded or lacks it. A loaded module stays
// until the process ends.
[[nodiscard]] QFunctionPointer moduleEntry(const QString &path, const char *entry);

} // namespace oravel
