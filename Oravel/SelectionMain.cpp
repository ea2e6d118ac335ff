// A later start's Read Selection, once the front found an instance running:
// a module of its own, since the selection is the display's and needs a GUI
// application, which the front does not link, but none of the program.
#include "app/CurrentSelection.h"
#include "app/HandOver.h"
#include "app/LaunchRequest.h"
#include "app/ProgramModule.h"

#include <QDBusConnection>
#include <QGuiApplication>

extern "C" Q_DECL_EXPORT int oravelHandOverSelection(int &argc, char **argv)
{
    QGuiApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("oravel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("app.oravel.mac"));
    return oravel::handOver(
        QDBusConnection::sessionBus(), oravel::LaunchRequest::ofApplication(), oravel::currentSelection());
}
