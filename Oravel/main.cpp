// The front of the program: it hands the request to a running instance,
// loading only Qt Core and DBus and the hand-over code, and otherwise loads
// the program itself (app/ProgramModule.h), which makes the GUI application.
#include "app/HandOver.h"
#include "app/LaunchRequest.h"
#include "app/ProgramModule.h"
#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <csignal>

using namespace oravel;

namespace {

// What a start does once it knows whether an instance runs.
enum class Start { handedOver, readSelection, program };

// Asked on a core application, over a connection of its own that ends with
// it: the program's is made on its GUI application, whose loop serves it.
// A request that needs no display is handed over here (its exit code in
// `handedOver`).
Start decide(int &handedOver)
{
    static constexpr auto frontBus = "oravel-front";
    const Start start = [&] {
        const QDBusConnection bus
            = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QLatin1String(frontBus));
        if (!SingleInstance::isRunning(bus))
            return Start::program;
        const LaunchRequest request = LaunchRequest::ofApplication();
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
    // display nor loads Qt's GUI libraries.
    int handedOver = 0;
    QString module;
    const Start start = [&] {
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("oravel"));
        const Start decided = decide(handedOver);
        if (decided != Start::handedOver)
            module = programModulePath(
                decided == Start::program ? ProgramEntry::program : ProgramEntry::handOverSelection);
        return decided;
    }();
    switch (start) {
    case Start::handedOver:
        return handedOver;
    case Start::readSelection:
        return runProgramModule(module, ProgramEntry::handOverSelection, argc, argv);
    case Start::program:
        break;
    }
    return runProgramModule(module, ProgramEntry::program, argc, argv);
}
