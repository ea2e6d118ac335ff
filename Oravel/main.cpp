#include "ui/DesktopAppearance.h"
#include "ui/Theme.h"
#include "ui/UiEngine.h"

#include <QApplication>
#include <QQmlApplicationEngine>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("oravel"));
    QApplication::setApplicationDisplayName(QStringLiteral("Oravel"));
    QApplication::setDesktopFileName(QStringLiteral("app.oravel.mac"));

    oravel::DesktopAppearance appearance;
    appearance.connectToPortal();
    oravel::Theme theme(appearance);
    QQmlApplicationEngine engine;
    oravel::installUi(engine, theme);
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Oravel/ui/qml/Main.qml")));
    return QApplication::exec();
}
