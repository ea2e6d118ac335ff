// The front of the program: it hands the request to a running instance,
// loading only Qt and the hand-over code, and otherwise loads the program
// itself (app/ProgramModule.h).
#include "app/HandOver.h"
#include "app/LaunchRequest.h"
#include "app/ProgramModule.h"
#include "app/SingleInstance.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>

#include <csignal>

using namespace oravel;

int main(int argc, char *argv[])
{
    // A write past the file-size limit then fails like one on a full disk,
    // and the atomic writes keep the old file, instead of the program ending.
    std::signal(SIGXFSZ, SIG_IGN);
    // The program's own application, made once: the widgets it needs cost
    // little beside what reading the selection loads anyway.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("oravel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Oravel"));
    QApplication::setDesktopFileName(QStringLiteral("app.oravel.mac"));

    const LaunchRequest request = LaunchRequest::parse(QCoreApplication::arguments().mid(1), QDir::currentPath());
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (SingleInstance::isRunning(bus))
        return handOver(bus, request);
    return runProgramModule(programModulePath(), request);
}
