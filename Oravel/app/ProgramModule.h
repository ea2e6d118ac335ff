#pragma once

#include "app/LaunchRequest.h"

#include <QString>

// The program itself, past the hand-over: a shared module of its own that the
// `oravel` front loads only when no instance runs, so that a start which only
// hands its request over loads none of it. Runs the program on the
// application the front made; the exit code.
extern "C" int oravelProgramMain(const oravel::LaunchRequest &request);

namespace oravel {

// Where the front finds the module: in the module folder.
[[nodiscard]] QString programModulePath();

// Loads the module and runs the program in it; the exit code. A module that
// cannot be loaded, or lacks the entry, is reported and gives 1.
[[nodiscard]] int runProgramModule(const QString &path, const LaunchRequest &request);

} // namespace oravel
