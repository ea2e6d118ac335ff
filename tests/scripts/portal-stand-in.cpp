// portal-stand-in SCHEME: serves the desktop portal's colour scheme (1 dark,
// 2 light) on the session bus until it is ended, for the scripts that run
// the program on a private display.
#include "support/PortalStandIn.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const uint scheme = argc > 1 ? QByteArray(argv[1]).toUInt() : 0;
    oravel::test::PortalStandIn portal(scheme);
    if (!portal.publish())
        return 1;
    return QCoreApplication::exec();
}
