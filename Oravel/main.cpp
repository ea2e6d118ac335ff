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

namespace {

// What a start does once it knows whether an instance runs.
enum class Start { handedOver, readSelection, program };

void nameApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("oravel"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Oravel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("app.oravel.mac"));
}

// Read from the application that exists: a GUI one takes its own options
// (-platform …) out of the arguments first.
LaunchRequest launchRequest()
{
    return LaunchRequest::parse(QCoreApplication::arguments().mid(1), QDir::currentPath());
}

// Asked on a core application, over a connection of its own that ends with
// it: the program's is made on its GUI application, whose loop serves it.
// A request that needs no display is handed over here (its exit code in
// `handedOver`).
Start decide(int &handedOver)
{
    static constexpr auto frontBus = "oravel-front";
    const Start start = [&] {
        const QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QLatin1String(frontBus));
        if (!SingleInstance::isRunning(bus))
            return Start::program;
        const LaunchRequest request = launchRequest();
        if (request.readSelection)
            return Start::readSelection;
        handedOver = handOver(bus, request);
        return Start::handedOver;
    }();
    QDBusConnection::disconnectFromBus(QLatin1String(frontBus));
    return start;
}

} // namespace

int main(int argc, char *argv[])
{
    // A write past the file-size limit then fails like one on a full disk,
    // and the atomic writes keep the old file, instead of the program ending.
    std::signal(SIGXFSZ, SIG_IGN);
    // A start that only hands a file or a link over never connects to the
    // display nor loads the widgets.
    int handedOver = 0;
    const Start start = [&] {
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("oravel"));
        return decide(handedOver);
    }();
    switch (start) {
    case Start::handedOver:
        return handedOver;
    case Start::readSelection: {
        // The selection is the display's: a GUI application, without the widgets.
        QGuiApplication gui(argc, argv);
        nameApplication();
        return handOver(QDBusConnection::sessionBus(), launchRequest());
    }
    case Start::program:
        break;
    }
    // The program's own application: the widgets it needs cost little beside
    // the views.
    QApplication app(argc, argv);
    nameApplication();
    return runProgramModule(programModulePath(), launchRequest());
}
