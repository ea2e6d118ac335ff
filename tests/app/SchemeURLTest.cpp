/*
 * Hands URL text to the app delegate and watches what follows: logged handoff phases, the
 * activation signal, the pending home playback and the finder dialog. A play URL with an inbox
 * value goes to the inbox, while an accepted finder URL opens a file dialog, and reading starts
 * only once the user confirms it. The table's other forms leave no trace. Tests clear the recorded
 * phases right before the step they check, so that each comparison covers that step alone.
 */
#include "AppDelegateFixture.h"
#include "shared/handoff/ShareHandoffLog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace oravel::test {
namespace {

using namespace Qt::StringLiterals;

class SchemeURLTest : public AppDelegateFixture {
protected:
    void SetUp() override
    {
        AppDelegateFixture::SetUp();
        // The space in the name makes the percent-encoding in the URLs matter.
        file = dir.filePath(u"Weekend plans.txt"_s);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("Pack the tent.");
    }
    // The URL with the fixture file's percent-encoded path put in for FILE.
    QString withFile(QString url) const
    {
        // The "/" argument leaves slashes as they are, while a space becomes %20. The "finder with
        // a folder" row encodes its slashes too, so both spellings are covered.
        return url.replace(u"FILE"_s, QString::fromLatin1(QUrl::toPercentEncoding(file, "/")));
    }

    // An empty file of that name in the test's folder, its path.
    QString emptyFile(const QString &name) const
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        return path;
    }

    QString file;
    // The logged phases, as "phase=<name>".
    struct Phases {
        Phases()
        {
            // The observer captures this, so the destructor has to remove it before the object is
            // gone.
            ShareHandoffLog::setObserver([this](ShareHandoffPhase phase, const QString &itemID) {
                const std::string_view text = name(phase);
                // A string_view need not end in a null character, so its size is passed along.
                logged.append(u"phase="_s + QString::fromLatin1(text.data(), qsizetype(text.size())));
                // Keeps the id of this phase alone; an id logged with another phase would
                // otherwise replace it.
                if (phase == ShareHandoffPhase::inboxRequested)
                    requestedID = itemID;
            });
        }
        ~Phases() { ShareHandoffLog::setObserver({}); }
        [[nodiscard]] const QStringList &messages() const { return logged; }
        void clear()
        {
            logged.clear();
            requestedID.clear();
        }
        QStringList logged;
        QString requestedID; // as the inbox logs it: a UUID, or nothing
    } phases;
};

struct SchemeCase {
    const char *name;
    QString url;
    QStringList phases;
    bool activated;
    // When false, the home playback must still be pending after the URL, as it is for the play
    // rows.
    bool claimsHome; // clears the pending home playback
    // The finder dialog: none, or the folder and file it points at.
    std::optional<std::pair<QString, QString>> panel;
};

TEST_F(SchemeURLTest, UrlFormsReachTheirHandlers)
{
    const QString folder = QDir(dir.path()).absolutePath();
    const QString home = QDir::homePath();
    // The id reaches the inbox, which has no such item.
    const QStringList consumed { u"phase=schemeReceived"_s, u"phase=inboxRequested"_s,
        u"phase=inboxMissing"_s };
    // An empty phase list goes with no activation and no dialog, which is how a refused URL shows.
    // In the last column {} means no dialog, while a pair of empty strings means a dialog whose
    // folder is not checked. A path that names a folder or no file still opens the dialog, at the
    // home folder with no file chosen; a relative or empty path is refused.
    const QList<SchemeCase> cases = {
        { "play with an inbox id", u"oravel://play?inbox=4C7B2A1E-0000-4000-8000-000000000001"_s, consumed,
            true, false, {} },
        // An empty id is no item: nothing is looked up.
        { "play with an empty id passes it on", u"oravel://play?inbox="_s,
            { u"phase=schemeReceived"_s, u"phase=inboxRequested"_s }, true, false, {} },
        { "play: the first id counts",
            u"oravel://play?inbox=4C7B2A1E-0000-4000-8000-00000000000A&inbox=4C7B2A1E-0000-4000-8000-00000000000B"_s,
            consumed, true, false, {} },
        { "play without an inbox", u"oravel://play"_s, {}, false, false, {} },
        { "play with an inbox item but no value", u"oravel://play?inbox&x=1"_s, {}, false, false, {} },
        { "finder with a path", withFile(u"oravel://finder?path=FILE"_s),
            { u"phase=finderSchemeReceived"_s, u"phase=finderPermissionPresented"_s }, true, true,
            std::pair(folder, file) },
        { "finder: the first path counts", withFile(u"oravel://finder?path=FILE&path=%2Fetc%2Fhostname"_s),
            { u"phase=finderSchemeReceived"_s, u"phase=finderPermissionPresented"_s }, true, true,
            std::pair(folder, file) },
        { "finder without a path", u"oravel://finder"_s,
            { u"phase=finderSchemeReceived"_s, u"phase=finderPermissionPresented"_s }, true, true,
            std::pair(QString(), QString()) },
        { "finder with a path that names no file", u"oravel://finder?path=%2Fno%2Fsuch%2Ffile.txt"_s,
            { u"phase=finderSchemeReceived"_s, u"phase=finderPermissionPresented"_s }, true, true,
            std::pair(home, QString()) },
        { "finder with a folder",
            u"oravel://finder?path="_s + QString::fromLatin1(QUrl::toPercentEncoding(folder)),
            { u"phase=finderSchemeReceived"_s, u"phase=finderPermissionPresented"_s }, true, true,
            std::pair(home, QString()) },
        { "finder with a relative path", u"oravel://finder?path=notes.txt"_s, {}, false, false, {} },
        { "finder with an empty path", u"oravel://finder?path="_s, {}, false, false, {} },
        { "upper-case scheme", withFile(u"ORAVEL://finder?path=FILE"_s), {}, false, false, {} },
        { "upper-case host", withFile(u"oravel://FINDER?path=FILE"_s), {}, false, false, {} },
        { "upper-case play host", u"oravel://Play?inbox=1"_s, {}, false, false, {} },
        { "host with a user", u"oravel://me@play?inbox=1"_s, {}, false, false, {} },
        { "unknown host", u"oravel://elsewhere?inbox=1"_s, {}, false, false, {} },
        { "no host", u"oravel:play?inbox=1"_s, {}, false, false, {} },
        { "other scheme", u"https://play?inbox=1"_s, {}, false, false, {} },
        { "sign-in callback", u"oravel://auth/callback?code=SECRET-CODE&state=s"_s, {}, false, false, {} },
    };
    for (const SchemeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Comes before the clear and the spy, so that phases logged on the way are dropped and the
        // spy watches the delegate this row uses.
        remake();
        phases.clear();
        QSignalSpy activations(delegate.get(), &AppDelegate::activationRequested);
        // Passed as the text written: parsing into a QUrl first would lower-case scheme and host,
        // and the upper-case rows would test nothing.
        delegate->handleSchemeURL(c.url);
        EXPECT_EQ(phases.messages(), c.phases);
        // Skips "inbox=", 6 characters, and takes the 36 of a UUID. indexOf finds the first match,
        // so the row with two ids expects the one ending in A. The empty-id row logs no id and is
        // left out.
        if (const qsizetype at = c.url.indexOf(u"inbox="_s); at >= 0 && !phases.requestedID.isEmpty()) {
            EXPECT_EQ(phases.requestedID, c.url.mid(at + 6, 36));
        }
        EXPECT_EQ(activations.size() > 0, c.activated);
        EXPECT_EQ(state->homePlayback().pending, !c.claimsHome);
        QFileDialog *panel = delegate->finderPanel();
        // Has to stop the test on a mismatch, because c.panel is dereferenced below whenever a
        // dialog exists.
        ASSERT_EQ(panel != nullptr, c.panel.has_value());
        if (!panel)
            continue;
        EXPECT_TRUE(panel->isVisible());
        EXPECT_EQ(panel->windowTitle(), u"Choose the file to read."_s);
        EXPECT_EQ(panel->labelText(QFileDialog::Accept), u"Read"_s);
        EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFile);
        if (!c.panel->first.isEmpty()) {
            EXPECT_EQ(panel->directory().absolutePath(), c.panel->first);
        }
        const QStringList selected = panel->selectedFiles();
        // With no file expected, the dialog may report its folder as the selection, so a directory
        // passes as well as an empty list.
        if (c.panel->second.isEmpty()) {
            EXPECT_TRUE(selected.isEmpty() || QFileInfo(selected.first()).isDir())
                << selected.join(u'|').toStdString();
        } else {
            EXPECT_EQ(selected, QStringList { c.panel->second });
        }
        // Nothing is read before the user confirms.
        settle();
        EXPECT_FALSE(state->importActivity().isActive());
    }
}

TEST_F(SchemeURLTest, ASecondFinderURLRepointsTheOpenDialog)
{
    delegate->handleSchemeURL(u"oravel://finder"_s);
    QFileDialog *first = delegate->finderPanel();
    ASSERT_TRUE(first);
    phases.clear();
    delegate->handleSchemeURL(withFile(u"oravel://finder?path=FILE"_s));
    // The same dialog is reused: it takes the new file and logs finderPermissionRevealed in place
    // of finderPermissionPresented.
    EXPECT_EQ(delegate->finderPanel(), first);
    EXPECT_EQ(first->selectedFiles(), QStringList { file });
    EXPECT_EQ(phases.messages(),
        (QStringList { u"phase=finderSchemeReceived"_s, u"phase=finderPermissionRevealed"_s }));
}

TEST_F(SchemeURLTest, CancellingTheDialogOpensNothingAndTheNextURLMakesANewOne)
{
    delegate->handleSchemeURL(withFile(u"oravel://finder?path=FILE"_s));
    // A QPointer turns null when the dialog is deleted. A plain pointer kept for the last check
    // could equal the new dialog's address if the memory were reused.
    QPointer<QFileDialog> first = delegate->finderPanel();
    ASSERT_TRUE(first);
    phases.clear();
    static_cast<QDialog *>(first.data())->reject();
    // Polls with the event loop running, for up to two seconds, until the delegate has let go of
    // the dialog.
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate->finderPanel() == nullptr; }, 2000));
    EXPECT_EQ(phases.messages(), QStringList { u"phase=finderPermissionCancelled"_s });
    settle();
    EXPECT_FALSE(state->importActivity().isActive());
    // Cancelling is no failure, so the user gets no message.
    EXPECT_FALSE(state->statusMessage());

    delegate->handleSchemeURL(u"oravel://finder"_s);
    ASSERT_TRUE(delegate->finderPanel());
    EXPECT_NE(delegate->finderPanel(), first.data());
}

TEST_F(SchemeURLTest, ConfirmingTheDialogOpensTheChosenFile)
{
    // Reading an .epub ends in a status message that begins with its type, which shows which file
    // was opened: the URL's own file is a .txt.
    const QString unsupported = emptyFile(u"chosen.epub"_s);
    delegate->handleSchemeURL(withFile(u"oravel://finder?path=FILE"_s));
    QFileDialog *panel = delegate->finderPanel();
    ASSERT_TRUE(panel);
    panel->selectFile(unsupported);
    phases.clear();
    // QFileDialog makes accept protected, while QDialog has it public. The call is virtual, so the
    // file dialog's own version still runs.
    static_cast<QDialog *>(panel)->accept();
    ASSERT_TRUE(QTest::qWaitFor([this] { return state->statusMessage().has_value(); }, 5000));
    EXPECT_EQ(phases.messages(), QStringList { u"phase=finderFileSelected"_s });
    // The file the user chose, not the one the URL named.
    EXPECT_TRUE(state->statusMessage()->startsWith(u".EPUB"_s));
    EXPECT_EQ(delegate->finderPanel(), nullptr);
}

TEST_F(SchemeURLTest, APreselectedNameWithQuotesIsConfirmedWithReturn)
{
    // Unsupported, so that reading it ends at once in the sentence that names its type.
    file = emptyFile(u"Say \"hi\" to \"them\".epub"_s);
    // withFile reads the member file, so it encodes the name set above, with each quote as %22.
    delegate->handleSchemeURL(withFile(u"oravel://finder?path=FILE"_s));
    QFileDialog *panel = delegate->finderPanel();
    ASSERT_TRUE(panel);
    // The object name that Qt's own file dialog gives its name field.
    auto *field = panel->findChild<QLineEdit *>(u"fileNameEdit"_s);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), u"Say \"hi\" to \"them\".epub"_s);
    phases.clear();
    // Return confirms through the typed text, where QFileDialog also uses quotes to set several
    // names apart. This name must still come out as one file.
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([this] { return state->statusMessage().has_value(); }, 5000));
    EXPECT_EQ(phases.messages(), QStringList { u"phase=finderFileSelected"_s });
    EXPECT_TRUE(state->statusMessage()->startsWith(u".EPUB"_s)) << state->statusMessage()->toStdString();
    // A message box about a file not found would be modal and still open here.
    EXPECT_FALSE(QApplication::activeModalWidget());
}

} // namespace
} // namespace oravel::test
