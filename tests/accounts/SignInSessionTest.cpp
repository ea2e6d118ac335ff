#include "SignInFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTest>
#include <functional>

using namespace oravel;
using namespace oravel::test;
using namespace std::chrono_literals;
using Kind = AuthStore::AuthError::Kind;
using SignInResult = std::expected<void, AuthStore::SignInError>;

namespace {

SignInResult failed(Kind kind)
{
    return std::unexpected(AuthStore::SignInError(AuthStore::AuthError { kind, {} }));
}

using TokenResult = std::expected<std::optional<QString>, AuthStore::AuthError>;

TokenResult tokenIs(const QString &token)
{
    return std::optional<QString>(token);
}

std::unexpected<AuthStore::AuthError> tokenFailure(Kind kind)
{
    return std::unexpected(AuthStore::AuthError { kind, {} });
}

// Every log line written while it lives, debug lines included.
class LogCapture {
public:
    LogCapture()
    {
        lines().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { lines().append(message); });
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    static QStringList &lines()
    {
        static QStringList captured;
        return captured;
    }

private:
    QtMessageHandler m_previous = nullptr;
};

class SignInTest : public SignInFixture {
protected:
    std::unique_ptr<AuthStore> store = makeStore();

    QCoro::Task<SignInResult> start(AuthStore::Provider provider = AuthStore::Provider::google)
    {
        return store->signIn(provider);
    }
    // The provider's redirect reaches the program and the code is exchanged.
    SignInResult complete(QCoro::Task<SignInResult> task, const QString &query = QStringLiteral("code=C-123"))
    {
        store->handleAuthCallback(callback(query));
        return await(std::move(task));
    }
};

TEST_F(SignInTest, WholeSignInStoresTheTokens)
{
    storeRecord({ {}, {}, QStringLiteral("guest"), QStringLiteral("DEV") });
    store = makeStore();
    const QString access = tokenExpiringIn(3600, ",\"sub\":\"user_1\"");
    server.enqueue(
        authenticatePath, tokens(access, QStringLiteral("refresh-1"), QStringLiteral("ada@example.com")));
    const QUuid before = store->credentialRevision();

    auto task = start();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(store->isSigningIn());
    EXPECT_NE(store->credentialRevision(), before);
    QElapsedTimer sinceCallback;
    sinceCallback.start();
    const SignInResult result = complete(std::move(task));
    RecordProperty("callbackToSignedInMicroseconds", std::to_string(sinceCallback.nsecsElapsed() / 1000));

    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(store->isSignedIn());
    EXPECT_FALSE(store->isSigningIn());
    EXPECT_EQ(store->accountEmail(), QStringLiteral("ada@example.com"));
    EXPECT_EQ(settings->string(QStringLiteral("accountEmail")), QStringLiteral("ada@example.com"));
    EXPECT_EQ(store->accessTokenSubject(), QStringLiteral("user_1"));
    EXPECT_EQ(storedRecord(),
        (AuthStore::AuthState {
            access, QStringLiteral("refresh-1"), QStringLiteral("guest"), QStringLiteral("DEV") }));

    const auto requests = server.requests(authenticatePath);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.first().method, QByteArray("POST"));
    EXPECT_EQ(requests.first().header("Content-Type"), QByteArray("application/json"));
    const QJsonObject body = requests.first().json();
    EXPECT_EQ(body.value(u"client_id").toString(), QLatin1String(clientID));
    EXPECT_EQ(body.value(u"grant_type").toString(), QStringLiteral("authorization_code"));
    EXPECT_EQ(body.value(u"code").toString(), QStringLiteral("C-123"));
    EXPECT_EQ(AuthStore::codeChallenge(body.value(u"code_verifier").toString()),
        openedValue(QStringLiteral("code_challenge")));
    EXPECT_EQ(openedValue(QStringLiteral("state")).size(), 22);
}

TEST_F(SignInTest, RefusesWhenNotConfiguredOrAlreadyRunning)
{
    settings->remove(QLatin1String(AppConfig::identityProviderClientIDKey));
    const QUuid revision = store->credentialRevision();
    EXPECT_EQ(await(start()), failed(Kind::notConfigured));
    EXPECT_EQ(AuthStore::describe(AuthStore::AuthError { Kind::notConfigured, {} }),
        QStringLiteral("Sign-in isn't configured yet (WorkOS client ID pending)."));
    EXPECT_EQ(store->credentialRevision(), revision);
    EXPECT_FALSE(store->isSigningIn());
    EXPECT_TRUE(opened.isEmpty());

    settings->setString(QLatin1String(AppConfig::identityProviderClientIDKey), QLatin1String(clientID));
    server.enqueue(authenticatePath, tokens(tokenExpiringIn(3600), QStringLiteral("r"), {}));
    auto first = start();
    EXPECT_EQ(await(start(AuthStore::Provider::apple)), failed(Kind::alreadyInProgress));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(complete(std::move(first)).has_value());
}

TEST_F(SignInTest, ABrowserThatCannotOpenFailsTheSignIn)
{
    browserOpens = false;
    EXPECT_EQ(await(start()), failed(Kind::badResponse));
    EXPECT_FALSE(store->isSigningIn());
    EXPECT_FALSE(store->isSignedIn());
}

TEST_F(SignInTest, CancelWhileThePageIsShown)
{
    auto task = start();
    store->cancelSignIn();
    EXPECT_FALSE(store->isSigningIn());
    EXPECT_EQ(await(std::move(task)), failed(Kind::cancelled));
    // The provider's redirect arriving afterwards is dropped.
    store->handleAuthCallback(callback(QStringLiteral("code=late")));
    settle();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(store->isSignedIn());
    store->cancelSignIn(); // nothing runs: nothing happens
}

TEST_F(SignInTest, TimesOutAfter120Seconds)
{
    auto task = start();
    clock->advance(119s);
    settle();
    EXPECT_FALSE(task.isReady());
    clock->advance(1s);
    const SignInResult result = await(std::move(task));
    EXPECT_EQ(result, failed(Kind::timedOut));
    EXPECT_EQ(AuthStore::describe(result.error()),
        QStringLiteral("Sign-in didn't finish in time. Please try again."));
    store->handleAuthCallback(callback(QStringLiteral("code=late")));
    settle();
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(store->isSigningIn());
}

TEST_F(SignInTest, ForgedCallbacksNeitherAbortNorSpeak)
{
    server.enqueue(authenticatePath, tokens(tokenExpiringIn(3600), QStringLiteral("r"), {}));
    auto task = start();
    store->handleAuthCallback(
        QStringLiteral("oravel://auth/callback?error=access_denied&error_description=Call%20us"));
    store->handleAuthCallback(QStringLiteral("oravel://auth/callback?state=other&error=access_denied"));
    store->handleAuthCallback(
        QStringLiteral("oravel://auth/elsewhere?code=x&state=") + openedValue(QStringLiteral("state")));
    settle();
    EXPECT_FALSE(task.isReady());
    EXPECT_TRUE(store->isSigningIn());
    EXPECT_TRUE(complete(std::move(task)).has_value());
}

TEST_F(SignInTest, TheRunningSignInsOwnErrorShows)
{
    auto task = start();
    const SignInResult result
        = complete(std::move(task), QStringLiteral("error=access_denied&error_description=You%20declined."));
    ASSERT_FALSE(result);
    EXPECT_EQ(AuthStore::describe(result.error()), QStringLiteral("You declined."));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(store->isSignedIn());
}

TEST_F(SignInTest, NoSecretReachesTheLogTheSettingsOrASentence)
{
    const QString access = tokenExpiringIn(30);
    const QString renewed = tokenExpiringIn(3600);
    server.enqueue(authenticatePath,
        tokens(access, QStringLiteral("refresh-secret-1"), QStringLiteral("a@example.com")));
    server.enqueue(authenticatePath, tokens(renewed, QStringLiteral("refresh-secret-2"), {}));
    server.enqueue(authenticatePath,
        ScriptedHttpServer::Response::json(400, QByteArray("{\"error\":\"invalid_grant\"}")));
    QStringList sentences;
    {
        LogCapture log;
        store->handleAuthCallback(
            QStringLiteral("oravel://auth/callback?code=stray-code&state=s")); // none pending
        EXPECT_TRUE(LogCapture::lines().isEmpty()) << LogCapture::lines().join(u'\n').toStdString();
        auto task = start();
        const SignInResult signedIn = complete(std::move(task), QStringLiteral("code=code-secret"));
        ASSERT_TRUE(signedIn.has_value());
        EXPECT_EQ(await(store->validAccessToken()), tokenIs(renewed));
        // A refused refresh after that: the session ends.
        storeRecord({ tokenExpiringIn(10), QStringLiteral("refresh-secret-3"), {}, {} });
        store = makeStore();
        const auto expired = await(store->validAccessToken());
        ASSERT_FALSE(expired);
        sentences.append(expired.error().errorDescription());
        store->handleAuthCallback(QStringLiteral("oravel://auth/callback?state=forged&code=code-secret-2"));
        auto forged = start();
        store->handleAuthCallback(QStringLiteral("oravel://auth/callback?state=forged&code=code-secret-2"));
        store->cancelSignIn();
        sentences.append(AuthStore::describe(await(std::move(forged)).error()));
    }
    const QStringList secrets { access, renewed, QStringLiteral("refresh-secret"),
        QStringLiteral("code-secret"), openedValue(QStringLiteral("state")),
        openedValue(QStringLiteral("code_challenge")),
        server.requests().first().json().value(u"code_verifier").toString() };
    QFile settingsFile(settings->filePath());
    ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
    const QString settingsText = QString::fromUtf8(settingsFile.readAll());
    const QString logText = LogCapture::lines().join(u'\n');
    EXPECT_FALSE(LogCapture::lines().isEmpty());
    for (const QString &secret : secrets) {
        ASSERT_FALSE(secret.isEmpty());
        EXPECT_FALSE(logText.contains(secret)) << logText.toStdString();
        EXPECT_FALSE(settingsText.contains(secret)) << settingsText.toStdString();
        for (const QString &sentence : sentences)
            EXPECT_FALSE(sentence.contains(secret));
    }
}

TEST_F(SignInTest, SignOutClearsTokensAndEmailAndKeepsTheDevice)
{
    storeRecord({ tokenExpiringIn(3600), QStringLiteral("r"), QStringLiteral("g"), QStringLiteral("D") });
    settings->setString(QStringLiteral("accountEmail"), QStringLiteral("a@example.com"));
    store = makeStore();
    store->signOut(true);
    EXPECT_FALSE(store->isSignedIn());
    EXPECT_FALSE(store->accountEmail());
    EXPECT_FALSE(settings->string(QStringLiteral("accountEmail")));
    EXPECT_EQ(storedRecord(), (AuthStore::AuthState { {}, {}, QStringLiteral("g"), QStringLiteral("D") }));
}

TEST_F(SignInTest, SignOutWhoseWriteFailsRemovesTheRecord)
{
    storeRecord({ tokenExpiringIn(3600), QStringLiteral("r"), {}, QStringLiteral("D") });
    store = makeStore();
    keychain.setWritesFail(true);
    store->signOut(true);
    EXPECT_FALSE(keychain.contains(QStringLiteral("auth-state")));
    EXPECT_FALSE(store->isSignedIn());
    EXPECT_EQ(store->deviceID(), QStringLiteral("D")); // for the rest of this session
}

// Token responses of both grants, against the fake provider.
enum class Grant { code, refresh };

struct TokenCase {
    const char *name;
    Grant grant;
    ScriptedHttpServer::Response response;
    bool succeeds;
    std::optional<QString> refreshTokenAfter; // in the record afterwards
    std::optional<QString> emailAfter;
    std::function<bool(const AuthStore::SignInError &)> failure = {}; // when it fails
};

void PrintTo(const TokenCase &row, std::ostream *os)
{
    *os << row.name;
}

const QString newAccess = tokenExpiringIn(3600, ",\"sub\":\"user_2\"");

ScriptedHttpServer::Response response(int status, const QJsonObject &body)
{
    return ScriptedHttpServer::Response::json(status, body);
}

bool isKind(const AuthStore::SignInError &error, Kind kind)
{
    const auto *auth = std::get_if<AuthStore::AuthError>(&error);
    return auth && auth->kind == kind;
}

class TokenResponseTest : public SignInTest, public testing::WithParamInterface<TokenCase> { };

TEST_P(TokenResponseTest, StoresOrRefuses)
{
    const TokenCase &row = GetParam();
    const QString oldAccess = tokenExpiringIn(10);
    settings->setString(QStringLiteral("accountEmail"), QStringLiteral("old@example.com"));
    if (row.grant == Grant::refresh)
        storeRecord({ oldAccess, QStringLiteral("old-refresh"), {}, {} });
    store = makeStore();
    server.enqueue(authenticatePath, row.response);
    SignInResult result;
    if (row.grant == Grant::code) {
        result = complete(start());
    } else {
        const auto token = await(store->validAccessToken());
        if (token)
            EXPECT_EQ(token, tokenIs(newAccess));
        else
            result = std::unexpected(token.error());
        EXPECT_EQ(server.requests(authenticatePath).first().json().value(u"grant_type").toString(),
            QStringLiteral("refresh_token"));
    }
    EXPECT_EQ(server.requests(authenticatePath).size(), 1) << "the token request is sent once";
    ASSERT_EQ(result.has_value(), row.succeeds);
    if (!row.succeeds) {
        EXPECT_TRUE(row.failure(result.error()));
    }
    // A failed sign-in stores nothing at all.
    EXPECT_EQ(storedRecord().value_or(AuthStore::AuthState {}).refreshToken, row.refreshTokenAfter);
    EXPECT_EQ(store->isSignedIn(), row.succeeds);
    EXPECT_EQ(store->accountEmail(), row.emailAfter);
    EXPECT_EQ(settings->string(QStringLiteral("accountEmail")), row.emailAfter);
}

const auto badResponse = [](const AuthStore::SignInError &e) { return isKind(e, Kind::badResponse); };
const auto sessionExpired = [](const AuthStore::SignInError &e) { return isKind(e, Kind::sessionExpired); };

INSTANTIATE_TEST_SUITE_P(Rows, TokenResponseTest,
    testing::Values(TokenCase { "CodeGrant", Grant::code,
                        response(200,
                            { { u"access_token"_qs, newAccess }, { u"refresh_token"_qs, u"r2"_qs },
                                { u"user"_qs, QJsonObject { { u"email"_qs, u"new@example.com"_qs } } } }),
                        true, u"r2"_qs, u"new@example.com"_qs },
        TokenCase { "CodeGrantWithoutRefreshToken", Grant::code,
            response(200, { { u"access_token"_qs, newAccess } }), false, std::nullopt, u"old@example.com"_qs,
            badResponse },
        TokenCase { "CodeGrantEmptyEmailRemovesIt", Grant::code,
            response(200,
                { { u"access_token"_qs, newAccess }, { u"refresh_token"_qs, u"r2"_qs },
                    { u"user"_qs, QJsonObject { { u"email"_qs, u""_qs } } } }),
            true, u"r2"_qs, std::nullopt },
        TokenCase { "CodeGrant401", Grant::code, response(401, { { u"error"_qs, u"invalid_grant"_qs } }),
            false, std::nullopt, u"old@example.com"_qs, badResponse },
        TokenCase { "CodeGrantNotJson", Grant::code,
            ScriptedHttpServer::Response::withBody(200, "text/html", "<html>hi</html>"), false, std::nullopt,
            u"old@example.com"_qs,
            [](const AuthStore::SignInError &e) { return std::holds_alternative<IdentityJsonError>(e); } },
        TokenCase { "CodeGrantEmptyAccessToken", Grant::code,
            response(200, { { u"access_token"_qs, u""_qs }, { u"refresh_token"_qs, u"r2"_qs } }), false,
            std::nullopt, u"old@example.com"_qs, badResponse },
        TokenCase { "RefreshWithoutUserKeepsTheEmail", Grant::refresh,
            response(200, { { u"access_token"_qs, newAccess }, { u"refresh_token"_qs, u"r2"_qs } }), true,
            u"r2"_qs, u"old@example.com"_qs },
        TokenCase { "RefreshWithoutRefreshTokenKeepsTheOld", Grant::refresh,
            response(200, { { u"access_token"_qs, newAccess }, { u"refresh_token"_qs, u""_qs } }), true,
            u"old-refresh"_qs, u"old@example.com"_qs },
        TokenCase { "RefreshRefusedSignsOut", Grant::refresh,
            response(400, { { u"error"_qs, u"invalid_grant"_qs } }), false, std::nullopt, std::nullopt,
            sessionExpired },
        TokenCase { "RefreshWithoutNetworkSignsOut", Grant::refresh,
            [] {
                auto cut = ScriptedHttpServer::Response::json(200, QByteArray("{\"access_token\":"));
                cut.end = ScriptedHttpServer::Response::End::cutOff;
                return cut;
            }(),
            false, std::nullopt, std::nullopt, sessionExpired },
        // The spent refresh token is not presented a second time.
        TokenCase { "RefreshWhoseConnectionIsResetSignsOut", Grant::refresh,
            ScriptedHttpServer::Response::reset(), false, std::nullopt, std::nullopt, sessionExpired },
        TokenCase { "CodeGrantWhoseConnectionIsReset", Grant::code, ScriptedHttpServer::Response::reset(),
            false, std::nullopt, u"old@example.com"_qs,
            [](const AuthStore::SignInError &e) {
                const auto *transport = std::get_if<IdentityTransportError>(&e);
                return transport && transport->code == QNetworkReply::RemoteHostClosedError;
            } }),
    [](const testing::TestParamInfo<TokenCase> &info) { return std::string(info.param.name); });

TEST_F(SignInTest, TwoRequestsShareOneRefresh)
{
    storeRecord({ tokenExpiringIn(59), QStringLiteral("r1"), {}, {} });
    store = makeStore();
    auto renewing = tokens(newAccess, QStringLiteral("r2"), {});
    renewing.headDelay = 50ms;
    server.enqueue(authenticatePath, renewing);
    auto first = store->validAccessToken();
    auto second = store->validAccessToken();
    EXPECT_EQ(await(std::move(first)), tokenIs(newAccess));
    EXPECT_EQ(await(std::move(second)), tokenIs(newAccess));
    EXPECT_EQ(server.requests(authenticatePath).size(), 1);
    // Fresh now: no request at all.
    EXPECT_EQ(await(store->validAccessToken()), tokenIs(newAccess));
    EXPECT_EQ(server.requests(authenticatePath).size(), 1);
}

TEST_F(SignInTest, ARefusedRefreshFailsEveryWaiter)
{
    storeRecord({ tokenExpiringIn(5), QStringLiteral("r1"), {}, {} });
    settings->setString(QStringLiteral("accountEmail"), QStringLiteral("a@example.com"));
    store = makeStore();
    auto refused = ScriptedHttpServer::Response::json(400, QByteArray("{}"));
    refused.headDelay = 50ms;
    server.enqueue(authenticatePath, refused);
    auto first = store->validAccessToken();
    auto second = store->validAccessToken();
    EXPECT_EQ(await(std::move(first)), tokenFailure(Kind::sessionExpired));
    EXPECT_EQ(await(std::move(second)), tokenFailure(Kind::sessionExpired));
    EXPECT_FALSE(store->isSignedIn());
    EXPECT_FALSE(store->accountEmail());
    EXPECT_FALSE(settings->string(QStringLiteral("accountEmail")));
}

TEST_F(SignInTest, ARequestDuringSignInIsCancelledWithoutTouchingTheRecord)
{
    const AuthStore::AuthState record { tokenExpiringIn(5), QStringLiteral("r1"), {}, {} };
    storeRecord(record);
    store = makeStore();
    auto task = start();
    EXPECT_EQ(await(store->validAccessToken()), tokenFailure(Kind::cancelled));
    EXPECT_EQ(storedRecord(), record);
    store->cancelSignIn();
    EXPECT_EQ(await(std::move(task)), failed(Kind::cancelled));
}

// The credentials change while a token request is out: its answer is dropped.
struct RevisionCase {
    const char *name;
    Grant grant;
    bool answerArrives; // else the connection is cut
    std::function<void(AuthStore &)> change;
    bool signedInAfter;
};

void PrintTo(const RevisionCase &row, std::ostream *os)
{
    *os << row.name;
}

class RevisionTest : public SignInTest, public testing::WithParamInterface<RevisionCase> { };

TEST_P(RevisionTest, DropsTheOutdatedAnswer)
{
    const RevisionCase &row = GetParam();
    const AuthStore::AuthState record { tokenExpiringIn(5), QStringLiteral("r1"), {}, QStringLiteral("D") };
    storeRecord(record);
    store = makeStore();
    auto answer = tokens(newAccess, QStringLiteral("r2"), QStringLiteral("n@example.com"));
    answer.headDelay = 100ms;
    if (!row.answerArrives) {
        answer.end = ScriptedHttpServer::Response::End::cutOff;
        answer.headDelay = 0ms;
        answer.body = { { QByteArray("{\"acc"), 100ms } };
    }
    server.enqueue(authenticatePath, answer);
    QObject::connect(&server, &ScriptedHttpServer::requestReceived, store.get(), [&] { row.change(*store); });

    std::variant<SignInResult, std::expected<std::optional<QString>, AuthStore::AuthError>> outcome;
    if (row.grant == Grant::code)
        outcome = complete(start());
    else
        outcome = await(store->validAccessToken());
    if (row.grant == Grant::code)
        EXPECT_EQ(std::get<0>(outcome), failed(Kind::cancelled));
    else
        EXPECT_EQ(std::get<1>(outcome), tokenFailure(Kind::cancelled));
    settle();
    const auto stored = storedRecord();
    ASSERT_TRUE(stored.has_value());
    EXPECT_NE(stored->accessToken, std::optional<QString>(newAccess));
    EXPECT_EQ(stored->deviceID, QStringLiteral("D"));
    EXPECT_EQ(store->isSignedIn(), row.signedInAfter);
    EXPECT_FALSE(store->accountEmail().has_value());
    EXPECT_FALSE(store->isSigningIn());
}

INSTANTIATE_TEST_SUITE_P(Rows, RevisionTest,
    testing::Values(RevisionCase { "CancelWhileTheCodeIsExchanged", Grant::code, true,
                        [](AuthStore &s) { s.cancelSignIn(); }, true },
        RevisionCase {
            "CancelAfterATransportError", Grant::code, false, [](AuthStore &s) { s.cancelSignIn(); }, true },
        RevisionCase {
            "SignOutDuringARefresh", Grant::refresh, true, [](AuthStore &s) { s.signOut(true); }, false },
        RevisionCase { "NewRevisionDuringAFailingRefresh", Grant::refresh, false,
            [](AuthStore &s) { s.invalidateCredentials(); }, true },
        RevisionCase { "NewRevisionDuringARefresh", Grant::refresh, true,
            [](AuthStore &s) { s.invalidateCredentials(); }, true }),
    [](const testing::TestParamInfo<RevisionCase> &info) { return std::string(info.param.name); });

} // namespace
