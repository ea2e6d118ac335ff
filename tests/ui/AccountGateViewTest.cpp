/*
 * Drives the sign-in sheet in a real window with one fake object behind it, which serves as both
 * its appState and its auth. Clicks reach the fake through its invokable methods or property
 * writes, and its change signals make the sheet's bindings read the new state. The tests then look
 * up parts of the sheet by name and check what is visible, enabled or spinning. Each test starts
 * with the sheet already open.
 */
#include "support/QmlViews.h"

#include <QQmlContext>

namespace oravel {
namespace {

// The central state and the account store as the sign-in sheet reads and calls them.
class FakeSignIn : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString signInProvider MEMBER provider NOTIFY signInChanged)
    Q_PROPERTY(QString signInError MEMBER error NOTIFY signInChanged)
    Q_PROPERTY(bool showAccountGate MEMBER gate NOTIFY showAccountGateChanged)
public:
    // Changes both properties before the one signal they share, so a binding never sees the new
    // provider beside the old error.
    Q_INVOKABLE void beginSignIn(const QString &chosen)
    {
        started.append(chosen);
        provider = chosen;
        error.clear();
        Q_EMIT signInChanged();
    }
    Q_INVOKABLE void cancelSignIn()
    {
        ++cancels;
        end({}); // a cancelled sign-in ends silently
    }
    // Tests call this directly to finish a sign-in from outside the sheet; an empty message means
    // it ended with nothing to report.
    void end(const QString &message)
    {
        provider.clear();
        error = message;
        Q_EMIT signInChanged();
    }

    QStringList started;
    int cancels = 0;
    QString provider;
    QString error;
    bool gate = true;

Q_SIGNALS:
    void signInChanged();
    void showAccountGateChanged();
};

class AccountGateViewTest : public test::QmlViews {
protected:
    void SetUp() override { openSheet(); }

    void openSheet()
    {
        // The name must be in the context before the QML below is created, since its bindings look
        // up signIn at once.
        engine.rootContext()->setContextProperty(QStringLiteral("signIn"), &fake);
        // The alias makes the sheet reachable from C++ as a property of the host item.
        host = make("Item { property alias sheet: sheet\n"
                    "  AccountGateView { id: sheet; appState: signIn; auth: signIn; shown: "
                    "signIn.showAccountGate } }");
        ASSERT_TRUE(host);
        show(*host);
        sheet = host->property("sheet").value<QObject *>();
        // Waits because opening may take several frames, and clicks should only come once the
        // sheet is fully open.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->property("opened").toBool(); }));
        content = sheet->property("contentItem").value<QQuickItem *>();
    }

    QQuickItem *part(const char *name) const { return child(content, name); }
    // A part that is not found counts as not shown, so a false answer does not tell whether the
    // item exists.
    [[nodiscard]] bool shown(const char *name) const { return part(name) && part(name)->isVisible(); }
    [[nodiscard]] bool enabled(const char *name) const { return part(name) && part(name)->isEnabled(); }
    [[nodiscard]] bool working(const char *button) const
    {
        // The spinners share one name, so the search starts at the button and not at the whole
        // content.
        QQuickItem *spinner = child(part(button), "account-gate-progress");
        return spinner && spinner->isVisible();
    }

    // Declared before the host so that it is destroyed after it: the sheet's bindings refer to
    // this object as long as they live.
    FakeSignIn fake;
    std::unique_ptr<QQuickItem> host;
    // This and the content item belong to the host's tree; both dangle after host.reset() until
    // openSheet() sets them again.
    QObject *sheet = nullptr;
    QQuickItem *content = nullptr;
};

TEST_F(AccountGateViewTest, ThePressedButtonWorksAndTheOthersWait)
{
    EXPECT_FALSE(shown("account-gate-cancel"));
    click(*part("account-gate-google"));
    EXPECT_EQ(fake.started, QStringList { QStringLiteral("google") });
    EXPECT_TRUE(working("account-gate-google"));
    EXPECT_FALSE(working("account-gate-apple"));
    // The pressed button is in the list too: it spins but cannot be pressed a second time.
    for (const char *name :
        { "account-gate-apple", "account-gate-google", "account-gate-email", "account-gate-not-now" })
        EXPECT_FALSE(enabled(name)) << name;
    EXPECT_TRUE(shown("account-gate-cancel"));
}

TEST_F(AccountGateViewTest, CancelEndsSilentlyAndEnablesEveryButton)
{
    click(*part("account-gate-email"));
    click(*part("account-gate-cancel"));
    EXPECT_EQ(fake.cancels, 1);
    EXPECT_FALSE(shown("account-gate-error"));
    EXPECT_FALSE(shown("account-gate-cancel"));
    EXPECT_FALSE(working("account-gate-email"));
    for (const char *name :
        { "account-gate-apple", "account-gate-google", "account-gate-email", "account-gate-not-now" })
        EXPECT_TRUE(enabled(name)) << name;
    // Cancelling ends the sign-in only; the gate is still up, so the sheet stays open.
    EXPECT_TRUE(sheet->property("opened").toBool());
}

TEST_F(AccountGateViewTest, AFailureShowsItsSentenceUntilTheNextTry)
{
    click(*part("account-gate-apple"));
    fake.end(QStringLiteral("Sign-in didn't finish in time. Please try again."));
    ASSERT_TRUE(shown("account-gate-error"));
    EXPECT_EQ(part("account-gate-error")->property("text").toString(),
        QStringLiteral("Sign-in didn't finish in time. Please try again."));
    EXPECT_TRUE(enabled("account-gate-apple"));
    // Starting again clears the error in the fake, and the sentence goes with it, whichever button
    // is pressed.
    click(*part("account-gate-google"));
    EXPECT_FALSE(shown("account-gate-error"));
}

// The sheet of another window started the sign-in: this one shows its
// progress, a way to cancel it, and how it ended.
TEST_F(AccountGateViewTest, ASignInStartedElsewhereShowsHere)
{
    // The first sheet is gone before the sign-in begins, so the new one gets no start signal and
    // has to show the state it finds when it is created.
    host.reset();
    fake.beginSignIn(QStringLiteral("email"));
    openSheet();
    EXPECT_TRUE(working("account-gate-email"));
    EXPECT_TRUE(shown("account-gate-cancel"));
    EXPECT_FALSE(enabled("account-gate-apple"));
    fake.end(QStringLiteral("Unexpected response from the sign-in service."));
    EXPECT_TRUE(shown("account-gate-error"));
    EXPECT_FALSE(shown("account-gate-cancel"));
    EXPECT_TRUE(enabled("account-gate-email"));
}

TEST_F(AccountGateViewTest, NotNowLowersTheGateAndTheSheetFollows)
{
    click(*part("account-gate-not-now"));
    EXPECT_FALSE(fake.gate);
    Q_EMIT fake.showAccountGateChanged();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->property("visible").toBool(); }));
    // Assigning the member from C++ bypasses the property, so nothing is announced until the
    // signal is emitted by hand.
    fake.gate = true;
    Q_EMIT fake.showAccountGateChanged();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->property("opened").toBool(); }));
}

} // namespace
} // namespace oravel

#include "AccountGateViewTest.moc"
