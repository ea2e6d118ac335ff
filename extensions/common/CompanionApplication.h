#pragma once

#include <QCoreApplication>
#include <QString>
#include <memory>

namespace oravel {

// What a companion gives Qt of its command line: the program's name alone.
// Qt takes its own options ("-platform", "-style=…", "-session", …) out of
// the arguments it is given, and a file manager passes file names relative
// to the folder, so a file may well carry such a name; the companions read
// their arguments from the original argv (companionArguments).
class QtArguments {
public:
    explicit QtArguments(char *programName);

    int argc = 1;
    char *argv[2];
};

// The application object of a companion that speaks to the user: a
// QApplication where a display exists, so it may show a window, else a
// QCoreApplication that writes to standard error.
class CompanionApplication {
public:
    CompanionApplication(char *programName, const QString &name);

    [[nodiscard]] bool hasWindows() const { return m_hasWindows; }

private:
    // Qt keeps a reference to these for the application's life.
    QtArguments m_arguments;
    bool m_hasWindows;
    std::unique_ptr<QCoreApplication> m_application;
};

// One line of text on standard error.
void printLine(const QString &text);

} // namespace oravel
