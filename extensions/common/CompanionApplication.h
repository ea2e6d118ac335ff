#pragma once

#include <QCoreApplication>
#include <QString>

#include <memory>

namespace oravel {

// The application object of a companion that speaks to the user: a
// QApplication where a display exists, so it may show a window, else a
// QCoreApplication that writes to standard error.
class CompanionApplication {
public:
    CompanionApplication(int &argc, char **argv, const QString &name);

    [[nodiscard]] bool hasWindows() const { return m_hasWindows; }

private:
    bool m_hasWindows;
    std::unique_ptr<QCoreApplication> m_application;
};

// One line of text on standard error.
void printLine(const QString &text);

} // namespace oravel
