#pragma once

#include <QString>

// The program itself, past the hand-over: a shared module of its own that the
// `oravel` front loads only when no instance runs, so that a start which only
// hands its request over loads none of it. Each entry makes the application
// it needs on the front's arguments (which outlive it) and reads the request
// from what that application leaves of them; the exit code.
extern "C" int oravelProgramMain(int &argc, char **argv);
// A later start's Read Selection, in a small module of its own: the selection
// is the display's, so it needs the GUI application that the front does not link.
extern "C" int oravelHandOverSelection(int &argc, char **argv);

namespace oravel {

enum class ProgramEntry { program, handOverSelection };

// Where the front finds the entry's module: in the module folder. Needs the
// application, which knows the executable's folder.
[[nodiscard]] QString programModulePath(ProgramEntry entry);

// Loads the module and runs the entry in it; the exit code. A module that
// cannot be loaded, or lacks the entry, is reported and gives 1.
[[nodiscard]] int runProgramModule(const QString &path, ProgramEntry entry, int &argc, char **argv);

} // namespace oravel
