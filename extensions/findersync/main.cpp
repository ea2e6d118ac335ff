// oravel-findersync FILE: opens Oravel to confirm and read one supported file.
#include "extensions/common/ApplicationWake.h"
#include "extensions/findersync/FinderSync.h"
#include "shared/handoff/HandoffJournal.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <memory>

using namespace oravel;

namespace {

void writeLog(const char *message, FinderSync::Level level)
{
    HandoffJournal::write({message,
                           level == FinderSync::Level::error ? HandoffJournalEntry::Level::error
                                                             : HandoffJournalEntry::Level::normal,
                           {},
                           {{"ORAVEL_LOG_SUBSYSTEM", "app.oravel.mac.findersync"}, {"ORAVEL_LOG_CATEGORY", "handoff"}}});
}

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || !qEnvironmentVariableIsEmpty("DISPLAY");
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
    const QByteArray line = (title + QStringLiteral(". ") + detail).toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
}

} // namespace

int main(int argc, char *argv[])
{
    const bool withWindow = hasDisplay();
    std::unique_ptr<QCoreApplication> app = withWindow ? std::make_unique<QApplication>(argc, argv)
                                                       : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("oravel-findersync"));
    FinderSync finderSync({&ApplicationWake::open, &ApplicationWake::isReachable, &writeLog});
    switch (finderSync.sendToOravel(QCoreApplication::arguments().mid(1))) {
    case FinderSync::Outcome::launched:
        return 0;
    case FinderSync::Outcome::noApplication:
        return 1;
    case FinderSync::Outcome::launchFailed:
        showLaunchFailure(withWindow);
        return 1;
    }
    return 1;
}
