// oravel-quickaction FILE...: sends the first file to Oravel.
#include "extensions/common/ApplicationWake.h"
#include "extensions/quickaction/QuickActionHandler.h"

#include <QCoreApplication>

using namespace oravel;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("oravel-quickaction"));
    QuickActionHandler::handle(QCoreApplication::arguments().mid(1), &ApplicationWake::open);
    // The request always ends as completed.
    return 0;
}
