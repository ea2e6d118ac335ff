#include "extensions/common/CompanionApplication.h"

#include <QApplication>
#include <cstdio>

namespace oravel {

namespace {

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || !qEnvironmentVariableIsEmpty("DISPLAY");
}

} // namespace

QtArguments::QtArguments(char *programName)
    : argv { programName, nullptr }
{
}

CompanionApplication::CompanionApplication(char *programName, const QString &name)
    : m_arguments(programName)
    , m_hasWindows(hasDisplay())
    , m_application(m_hasWindows ? std::make_unique<QApplication>(m_arguments.argc, m_arguments.argv)
                                 : std::make_unique<QCoreApplication>(m_arguments.argc, m_arguments.argv))
{
    QCoreApplication::setApplicationName(name);
}

void printLine(const QString &text)
{
    const QByteArray line = text.toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
}

} // namespace oravel
