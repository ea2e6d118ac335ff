// oravel-quickaction [--] FILE...: sends the first file to Oravel.
#include "extensions/common/ApplicationWake.h"
#include "extensions/common/CompanionApplication.h"
#include "extensions/common/CompanionArguments.h"
#include "extensions/quickaction/QuickActionHandler.h"

#include <QCoreApplication>

using namespace oravel;

int main(int argc, char *argv[])
{
    const QStringList arguments = companionArguments(argc, argv);
    QtArguments qtArguments(argv[0]);
    QCoreApplication app(qtArguments.argc, qtArguments.argv);
    QCoreApplication::setApplicationName(QStringLiteral("oravel-quickaction"));
    // Nothing is shown; only a file that could not be handed over is reported.
    if (const auto failure = QuickActionHandler::handle(fileArguments(arguments), &ApplicationWake::open)) {
        printLine(*failure);
        return 1;
    }
    return 0;
}
