#include "AppStateFixture.h"
#include "app/AppDelegate.h"
#include "model/AppConfig.h"
#include "support/ScriptedHttpServer.h"
#include "support/TestTokens.h"

#include <QTest>
#include <QUrlQuery>

namespace oravel::test {
namespace {

// The central state with a fake identity provider on 127.0.0.1.
class AppStateAccountTest : public AppStateFixture {
protected:
    AppStateAccountTest() { useIdentityProvider(server); }

    std::expected<void, std::optional<QString>> signIn(
        const QString &access, std::optional<ScriptedHttpServer::Response> refresh = {})
    {
        return signInThrough(server, access, std::move(refresh));
    }

    ScriptedHttpServer server;
    const QString access = tokenExpiringIn(3600, ",\"sub\":\"user_9\"");
};

TEST_F(AppStateAccountTest, StudioVoiceChosenSignedOutIsAppliedAfterSignIn)
{
    makeState();
    const QString guestScope = state->consentScopeKey();
    const Voice selka = AppConfig::voice(u"selka");
    state->chooseVoice(selka);
    EXPECT_TRUE(state->showAccountGate());
    EXPECT_EQ(state->heldReading().chosenVoice(), selka);
    EXPECT_EQ(state->voice().id, QStringLiteral("glimra"));
    const qint64 generation = state->epoch().generation;

    ASSERT_TRUE(signIn(access).has_value());
    EXPECT_FALSE(state->showAccountGate());
    EXPECT_EQ(state->voice(), selka);
    EXPECT_EQ(settings->string(QStringLiteral("voiceID")), QStringLiteral("selka"));
    EXPECT_FALSE(state->heldReading().chosenVoice());
    EXPECT_EQ(state->epoch().generation, generation + 1);
    EXPECT_NE(state->consentScopeKey(), guestScope);
    // The player now speaks for the new account.
    ASSERT_TRUE(lastClient());
    EXPECT_EQ(lastClient()->client.authToken(), access);
    EXPECT_TRUE(state->epoch().playerIsCurrent());
}

// A new reading lifts what held the one before, but not the user's own pick.
TEST_F(AppStateAccountTest, StudioVoiceChosenSignedOutOutlastsANewReading)
{
    makeState();
    const Voice selka = AppConfig::voice(u"selka");
    state->chooseVoice(selka);
    state->resetForNewReading();
    EXPECT_EQ(state->heldReading().chosenVoice(), selka);

    ASSERT_TRUE(signIn(access).has_value());
    EXPECT_EQ(state->voice(), selka);
}

// A pick after the studio voice, with its sheet closed unsigned, is what the sign-in keeps.
TEST_F(AppStateAccountTest, TheLaterPickIsTheVoiceAfterSignIn)
{
    const struct {
        const char *name;
        const char *later;
        bool waits;
    } cases[] = {
        { "another free voice", "dorin", false },
        { "the voice it had", "glimra", false },
        { "another studio voice", "tavel", true },
    };
    for (const auto &c : cases) {
        keychain.remove(QStringLiteral("auth-state"));
        makeState();
        state->chooseVoiceID(QStringLiteral("selka"));
        state->setShowAccountGate(false);
        state->chooseVoiceID(QLatin1String(c.later));
        EXPECT_EQ(state->heldReading().voice.has_value(), c.waits) << c.name;

        ASSERT_TRUE(signIn(access).has_value()) << c.name;
        EXPECT_EQ(state->voice().id, QLatin1String(c.later)) << c.name;
        EXPECT_EQ(settings->string(QStringLiteral("voiceID")), QLatin1String(c.later)) << c.name;
    }
}

TEST_F(AppStateAccountTest, SignInWhoseTokenIsRefusedEndsSignedOut)
{
    makeState();
    // The new token is about to expire and its refresh is refused.
    const qint64 generation = state->epoch().generation;
    const auto result = signIn(tokenExpiringIn(5), ScriptedHttpServer::Response::json(400, QByteArray("{}")));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), QStringLiteral("Your session expired. Please sign in again."));
    EXPECT_FALSE(state->auth().isSignedIn());
    EXPECT_EQ(state->epoch().generation, generation + 2);
    ASSERT_TRUE(lastClient());
    EXPECT_FALSE(lastClient()->client.authToken());
}

TEST_F(AppStateAccountTest, CancelledSignInIsSilentAndChangesNothing)
{
    makeState();
    const qint64 generation = state->epoch().generation;
    auto task = state->signIn(AuthStore::Provider::apple);
    state->auth().cancelSignIn();
    EXPECT_EQ(await(std::move(task)), std::unexpected(std::optional<QString>()));
    EXPECT_EQ(state->epoch().generation, generation);
    EXPECT_TRUE(clients.isEmpty());
}

// What the sheets show of a sign-in is held here, one sign-in at a time.
TEST_F(AppStateAccountTest, TheSheetsSignInIsHeldCentrallyUntilTheGateIsAskedAgain)
{
    makeState();
    state->setShowAccountGate(true);
    state->beginSignIn(QStringLiteral("google"));
    EXPECT_EQ(state->signInProvider(), QStringLiteral("google"));
    state->beginSignIn(QStringLiteral("apple"));
    EXPECT_EQ(state->signInProvider(), QStringLiteral("google"));
    ASSERT_EQ(opened.size(), 1) << "a second sheet's press starts nothing";

    const QString stateValue = QUrlQuery(opened.last()).queryItemValue(QStringLiteral("state"));
    AppDelegate(*state).handleSchemeURL(
        QStringLiteral(
            "oravel://auth/callback?error=access_denied&error_description=Access%20was%20denied.&state=")
        + stateValue);
    ASSERT_TRUE(QTest::qWaitFor([this] { return state->signInProvider().isEmpty(); }, 2000));
    EXPECT_EQ(state->signInError(), QStringLiteral("Access was denied."));
    EXPECT_TRUE(state->showAccountGate());

    state->setShowAccountGate(false);
    EXPECT_EQ(state->signInError(), QStringLiteral("Access was denied."));
    state->setShowAccountGate(true);
    EXPECT_TRUE(state->signInError().isEmpty()) << "a fresh sheet starts idle";
}

TEST_F(AppStateAccountTest, SignOutFromAStudioVoiceFallsBackToGlimra)
{
    signedInAs(access);
    makeState();
    state->chooseVoice(AppConfig::voice(u"selka"));
    ASSERT_EQ(state->voice().id, QStringLiteral("selka"));
    const qint64 generation = state->epoch().generation;

    state->signOut();
    EXPECT_FALSE(state->auth().isSignedIn());
    EXPECT_EQ(state->voice().id, QStringLiteral("glimra"));
    EXPECT_EQ(settings->string(QStringLiteral("voiceID")), QStringLiteral("glimra"));
    EXPECT_EQ(state->epoch().generation, generation + 1);
    ASSERT_TRUE(lastClient());
    EXPECT_FALSE(lastClient()->client.authToken());
}

TEST_F(AppStateAccountTest, AccountChangeDropsAnOlderIntakeAndRebindsThePlayer)
{
    signedInAs(access);
    makeState();
    storeConsent();
    auto page
        = ScriptedHttpServer::Response::withBody(200, "text/html", "<html><body><p>Words.</p></body></html>");
    page.headDelay = std::chrono::milliseconds(200);
    server.enqueue("/page", page);
    state->openLink(server.baseUrl().resolved(QUrl(QStringLiteral("/page"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().isEmpty(); }, 5000));

    state->signOut();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state->importActivity().isActive(); }, 5000));
    settle();
    EXPECT_TRUE(state->sessions().isEmpty());
    EXPECT_FALSE(state->player().hasSession());
    EXPECT_FALSE(state->startingSessionID());
    ASSERT_EQ(clients.size(), 1);
    EXPECT_FALSE(clients.first()->client.authToken());
}

} // namespace
} // namespace oravel::test
