#include "support/QmlViews.h"

#include <QQmlContext>

namespace oravel {
namespace {

// The central state and the account store as the sign-in sheet calls them.
class FakeSignIn : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void beginSignIn(const QString &provider) { started.append(provider); }
    Q_INVOKABLE void cancelSignIn()
    {
        ++cancels;
        Q_EMIT signInEnded(false, QString()); // a cancelled sign-in ends silently
    }

    QStringList started;
    int cancels = 0;

Q_SIGNALS:
    void signInEnded(bool succeeded, const QString &message);
};

class AccountGateViewTest : public test::QmlViews {
protected:
    void SetUp() override
    {
        engine.rootContext()->setContextProperty(QStringLiteral("signIn"), &fake);
        host = make("Item { property alias sheet: sheet\n"
                    "  AccountGateView { id: sheet; appState: signIn; auth: signIn } }");
        ASSERT_TRUE(host);
        show(*host);
        sheet = host->property("sheet").value<QObject *>();
        QMetaObject::invokeMethod(sheet, "open");
        QTRY_VERIFY(sheet->property("opened").toBool());
        content = sheet->property("contentItem").value<QQuickItem *>();
    }

    QQuickItem *part(const char *name) const { return child(content, name); }
    [[nodiscard]] bool shown(const char *name) const { return part(name) && part(name)->isVisible(); }
    [[nodiscard]] bool enabled(const char *name) const { return part(name) && part(name)->isEnabled(); }
    [[nodiscard]] bool working(const char *button) const
    {
        QQuickItem *spinner = child(part(button), "account-gate-progress");
        return spinner && spinner->isVisible();
    }

    FakeSignIn fake;
    std::unique_ptr<QQuickItem> host;
    QObject *sheet = nullptr;
    QQuickItem *content = nullptr;
};

TEST_F(AccountGateViewTest, ThePressedButtonWorksAndTheOthersWait)
{
    EXPECT_FALSE(shown("account-gate-cancel"));
    click(*part("account-gate-google"));
    EXPECT_EQ(fake.started, QStringList{QStringLiteral("google")});
    EXPECT_TRUE(working("account-gate-google"));
    EXPECT_FALSE(working("account-gate-apple"));
    for (const char *name : {"account-gate-apple", "account-gate-google", "account-gate-email", "account-gate-not-now"})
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
    for (const char *name : {"account-gate-apple", "account-gate-google", "account-gate-email", "account-gate-not-now"})
        EXPECT_TRUE(enabled(name)) << name;
    EXPECT_TRUE(sheet->property("opened").toBool());
}

TEST_F(AccountGateViewTest, AFailureShowsItsSentenceUntilTheNextTry)
{
    click(*part("account-gate-apple"));
    Q_EMIT fake.signInEnded(false, QStringLiteral("Sign-in didn't finish in time. Please try again."));
    ASSERT_TRUE(shown("account-gate-error"));
    EXPECT_EQ(part("account-gate-error")->property("text").toString(),
              QStringLiteral("Sign-in didn't finish in time. Please try again."));
    EXPECT_TRUE(enabled("account-gate-apple"));
    click(*part("account-gate-google"));
    EXPECT_FALSE(shown("account-gate-error"));
}

TEST_F(AccountGateViewTest, SuccessClosesTheSheetAndTheNextOpeningStartsIdle)
{
    click(*part("account-gate-apple"));
    Q_EMIT fake.signInEnded(true, QString());
    QTRY_VERIFY(!sheet->property("visible").toBool());
    QMetaObject::invokeMethod(sheet, "open");
    QTRY_VERIFY(sheet->property("opened").toBool());
    EXPECT_FALSE(working("account-gate-apple"));
    EXPECT_TRUE(enabled("account-gate-not-now"));
}

TEST_F(AccountGateViewTest, AnEndThatIsNotItsOwnIsIgnored)
{
    Q_EMIT fake.signInEnded(false, QStringLiteral("Sign-in is already in progress."));
    EXPECT_FALSE(shown("account-gate-error"));
    click(*part("account-gate-not-now"));
    QTRY_VERIFY(!sheet->property("visible").toBool());
}

} // namespace
} // namespace oravel

#include "AccountGateViewTest.moc"
