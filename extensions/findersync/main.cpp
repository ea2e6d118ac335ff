// oravel-findersync [--] FILE: opens Oravel to confirm and read one supported file.
#include "extensions/common/ApplicationWake.h"
#include "extensions/common/CompanionApplication.h"
#include "extensions/common/CompanionArguments.h"
#include "extensions/findersync/FinderSync.h"
#include "shared/handoff/HandoffJournal.h"

#include <QMessageBox>

using namespace oravel;

namespace {

void writeLog(const char *message, FinderSync::Level level)
{
    HandoffJournal::write({ message,
        level == FinderSync::Level::error ? HandoffJournalEntry::Level::error
                                          : HandoffJournalEntry::Level::normal,
        {},
        { { "ORAVEL_LOG_SUBSYSTEM", "app.oravel.mac.findersync" }, { "ORAVEL_LOG_CATEGORY", "handoff" } } });
}

void showLaunchFailure(bool withWindow)
{
    const QString title = QStringLiteral("Couldn’t open Oravel");
    const QString detail = QStringLiteral("Try opening the document from Oravel instead.");
    if (withWindow) {
        QMessageBox alert(QMessageBox::Warning, QStringLiteral("Oravel"), title);
        alert.setInformativeText(detail);
        alert.exec();
        return;
    }
    printLine(title + QStringLiteral(". ") + detail);
}

} // namespace

int main(int argc, char *argv[])
{
    const QStringList arguments = companionArguments(argc, argv);
    const CompanionApplication app(argv[0], QStringLiteral("oravel-findersync"));
    FinderSync finderSync({ &ApplicationWake::open, &ApplicationWake::isReachable, &writeLog });
    switch (finderSync.sendToOravel(fileArguments(arguments))) {
    case FinderSync::Outcome::launched:
        return 0;
    case FinderSync::Outcome::noApplication:
        return 1;
    case FinderSync::Outcome::launchFailed:
        showLaunchFailure(app.hasWindows());
        return 1;
    }
    return 1;
}
