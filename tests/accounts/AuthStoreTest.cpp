#include "accounts/AuthStore.h"

#include "SignInFixture.h"
#include "accounts/MemoryKeychain.h"
#include "platform/settings/SettingsStore.h"
#include "support/Async.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using oravel::AuthStore;
using oravel::MemoryKeychain;
using oravel::SettingsStore;
using oravel::test::jwt;
using oravel::test::tokenExpiringIn;

namespace {

using Items = std::map<QString, QByteArray>;

class AuthStoreTest : public testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> settings
        = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("s.json")));
    MemoryKeychain keychain;

    void put(const Items &items)
    {
        for (const auto &[account, data] : items)
            keychain.write(account, data);
    }
};

struct LoadCase {
    const char *name;
    Items keychain;
    AuthStore::AuthState expected;
    bool signedIn;
    bool legacyLeft; // whether the legacy items are still there afterwards
};

void PrintTo(const LoadCase &row, std::ostream *os)
{
    *os << row.name;
}

class AuthStoreLoadTest : public AuthStoreTest, public testing::WithParamInterface<LoadCase> { };

TEST_P(AuthStoreLoadTest, ReadsOrMigratesTheRecord)
{
    const LoadCase &row = GetParam();
    put(row.keychain);
    AuthStore store(keychain, *settings);

    EXPECT_EQ(store.currentState(), row.expected);
    EXPECT_EQ(store.isSignedIn(), row.signedIn);
    bool anyLegacy = false;
    for (const char *legacy : { "workos-access-token", "workos-refresh-token", "guest-token", "device-id" })
        anyLegacy = anyLegacy || keychain.contains(QLatin1String(legacy));
    EXPECT_EQ(anyLegacy, row.legacyLeft);
    if (!row.legacyLeft && row.keychain.contains(QStringLiteral("workos-refresh-token"))) {
        EXPECT_EQ(
            AuthStore::AuthState::fromJson(keychain.read(QStringLiteral("auth-state")).data), row.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, AuthStoreLoadTest,
    testing::Values(LoadCase { "Empty", {}, {}, false, false },
        LoadCase { "RecordOnly",
            { { QStringLiteral("auth-state"), R"({"accessToken":"a","deviceID":"D"})" } },
            { QStringLiteral("a"), {}, {}, QStringLiteral("D") }, true, false },
        LoadCase { "RecordWithExtraKeyAndNull",
            { { QStringLiteral("auth-state"), R"({"refreshToken":"r","other":1,"guestToken":null})" } },
            { {}, QStringLiteral("r"), {}, {} }, false, false },
        LoadCase { "RecordWinsOverLegacy",
            { { QStringLiteral("auth-state"), R"({"deviceID":"D"})" },
                { QStringLiteral("guest-token"), "g" } },
            { {}, {}, {}, QStringLiteral("D") }, false, true },
        LoadCase { "OnlyLegacyRefreshToken", { { QStringLiteral("workos-refresh-token"), "r1" } },
            { {}, QStringLiteral("r1"), {}, {} }, false, false },
        LoadCase { "UnreadableRecordMigratesLegacy",
            { { QStringLiteral("auth-state"), R"({"accessToken":5})" },
                { QStringLiteral("workos-access-token"), "a1" }, { QStringLiteral("device-id"), "D1" } },
            { QStringLiteral("a1"), {}, {}, QStringLiteral("D1") }, true, false },
        LoadCase { "LegacyNotUtf8IsAbsent", { { QStringLiteral("guest-token"), QByteArray("\xff\xfe", 2) } },
            {}, false, true }),
    [](const testing::TestParamInfo<LoadCase> &info) { return std::string(info.param.name); });

TEST(AuthState, EmptyRecordEncodesAsEmptyObject)
{
    EXPECT_EQ(AuthStore::AuthState {}.toJson(), QByteArray("{}"));
    const AuthStore::AuthState full { QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("g"),
        QStringLiteral("d") };
    EXPECT_EQ(AuthStore::AuthState::fromJson(full.toJson()), full);
}

TEST_F(AuthStoreTest, DeviceIDTakesTheOldDefaultOnce)
{
    settings->setString(QStringLiteral("anonDeviceID"), QStringLiteral("OLD-ID"));
    AuthStore store(keychain, *settings);
    EXPECT_EQ(store.deviceID(), QStringLiteral("OLD-ID"));
    EXPECT_FALSE(settings->string(QStringLiteral("anonDeviceID")));
    EXPECT_EQ(AuthStore::AuthState::fromJson(keychain.read(QStringLiteral("auth-state")).data)->deviceID,
        QStringLiteral("OLD-ID"));
    EXPECT_EQ(store.deviceID(), QStringLiteral("OLD-ID"));
}

TEST_F(AuthStoreTest, NewDeviceIDIsAnUpperCaseUuid)
{
    AuthStore store(keychain, *settings);
    const QString id = store.deviceID();
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());
    EXPECT_FALSE(QUuid::fromString(id).isNull());
}

TEST_F(AuthStoreTest, WithoutSecretServiceTheDeviceIDOutlivesTheSession)
{
    QString first;
    {
        MemoryKeychain sessionOnly(false);
        AuthStore store(sessionOnly, *settings);
        first = store.deviceID();
    }
    MemoryKeychain nextSession(false);
    AuthStore store(nextSession, *settings);
    EXPECT_EQ(store.deviceID(), first);
    EXPECT_TRUE(store.isSessionOnly());
}

// A keyring that answers reads but keeps nothing (one that started on demand
// without an unlocked login keyring): the device is the same at every launch.
TEST_F(AuthStoreTest, WhereWritesFailTheDeviceIDOutlivesTheSession)
{
    keychain.setWritesFail(true);
    QStringList ids;
    for (int launch = 0; launch < 3; ++launch) {
        AuthStore store(keychain, *settings);
        ids.append(store.deviceID());
        EXPECT_TRUE(store.isSessionOnly()) << "launch " << launch;
    }
    EXPECT_EQ(ids, QStringList(3, ids.first()));
    EXPECT_FALSE(keychain.contains(QStringLiteral("auth-state")));

    // Once the keyring keeps the record, the sign-in is no longer for this session only.
    keychain.setWritesFail(false);
    AuthStore store(keychain, *settings);
    EXPECT_EQ(store.deviceID(), ids.first());
    EXPECT_FALSE(store.isSessionOnly());
    EXPECT_EQ(AuthStore::AuthState::fromJson(keychain.read(QStringLiteral("auth-state")).data)->deviceID,
        ids.first());
}

TEST_F(AuthStoreTest, AKeptRecordIsNotSessionOnlyAndLeavesTheSettingsAlone)
{
    AuthStore store(keychain, *settings);
    store.deviceID();
    EXPECT_FALSE(store.isSessionOnly());
    EXPECT_FALSE(settings->string(QStringLiteral("deviceID")));
}

// Writes that last only for the session (the Secret Service did not answer
// the first read): a sign-out still removes the record, so tokens an earlier
// session stored do not come back.
TEST_F(AuthStoreTest, SignOutWhereWritesAreNotKeptRemovesTheRecord)
{
    MemoryKeychain sessionOnly(false);
    sessionOnly.write(QStringLiteral("auth-state"),
        AuthStore::AuthState { tokenExpiringIn(3600), QStringLiteral("r"), {}, QStringLiteral("D") }
            .toJson());
    AuthStore store(sessionOnly, *settings);
    ASSERT_TRUE(store.isSignedIn());
    store.signOut(true);
    EXPECT_FALSE(sessionOnly.contains(QStringLiteral("auth-state")));
    EXPECT_EQ(store.deviceID(), QStringLiteral("D"));
    EXPECT_EQ(settings->string(QStringLiteral("deviceID")), QStringLiteral("D"));
}

struct ExpiryCase {
    const char *name;
    QString token;
    bool expiring;
};

void PrintTo(const ExpiryCase &row, std::ostream *os)
{
    *os << row.name;
}

// The rows are made before any test runs, so the instant is fixed.
constexpr qint64 expiryNow = 1800000000;

class AuthStoreExpiryTest : public testing::TestWithParam<ExpiryCase> { };

TEST_P(AuthStoreExpiryTest, Decides)
{
    EXPECT_EQ(AuthStore::isExpiringSoon(GetParam().token, QDateTime::fromSecsSinceEpoch(expiryNow)),
        GetParam().expiring);
}

INSTANTIATE_TEST_SUITE_P(Rows, AuthStoreExpiryTest,
    testing::Values(
        ExpiryCase { "In59Seconds", jwt("{\"exp\":" + QByteArray::number(expiryNow + 59) + "}"), true },
        ExpiryCase { "In61Seconds", jwt("{\"exp\":" + QByteArray::number(expiryNow + 61) + "}"), false },
        ExpiryCase {
            "FractionalSecondsCount", jwt("{\"exp\":" + QByteArray::number(expiryNow + 60) + ".5}"), false },
        ExpiryCase { "NotThreePieces", QStringLiteral("abc.def"), true },
        ExpiryCase { "TwoDotsInARow", QStringLiteral("abc..def"), true },
        ExpiryCase { "NoExp", jwt("{\"sub\":\"u\"}"), true },
        ExpiryCase { "ExpAsString", jwt("{\"exp\":\"99999999999\"}"), true },
        ExpiryCase { "BadBase64", QStringLiteral("a.!!!!.c"), true }),
    [](const testing::TestParamInfo<ExpiryCase> &info) { return std::string(info.param.name); });

TEST_F(AuthStoreTest, SignedOutGivesNoTokenAndNoSubject)
{
    put({ { QStringLiteral("auth-state"), R"({"guestToken":"old-guest"})" } });
    AuthStore store(keychain, *settings);
    const auto token = oravel::test::await(store.validAccessToken());
    ASSERT_TRUE(token.has_value());
    EXPECT_FALSE(token->has_value());
    EXPECT_FALSE(store.accessTokenSubject());
}

TEST_F(AuthStoreTest, FreshTokenIsReturnedWithItsSubject)
{
    const QString token = tokenExpiringIn(3600, ",\"sub\":\"user_1\"");
    put({ { QStringLiteral("auth-state"), AuthStore::AuthState { token, {}, {}, {} }.toJson() } });
    AuthStore store(keychain, *settings);
    const auto result = oravel::test::await(store.validAccessToken());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, std::optional<QString>(token));
    EXPECT_EQ(store.accessTokenSubject(), QStringLiteral("user_1"));
}

TEST_F(AuthStoreTest, EmptySubjectIsNone)
{
    put({ { QStringLiteral("auth-state"),
        AuthStore::AuthState { tokenExpiringIn(3600, ",\"sub\":\"\""), {}, {}, {} }.toJson() } });
    AuthStore store(keychain, *settings);
    EXPECT_FALSE(store.accessTokenSubject());
}

TEST_F(AuthStoreTest, ExpiringTokenWithoutRefreshTokenEndsTheSession)
{
    put({ { QStringLiteral("auth-state"),
        AuthStore::AuthState { tokenExpiringIn(10), {}, QStringLiteral("g"), QStringLiteral("D") }
            .toJson() } });
    settings->setString(QStringLiteral("accountEmail"), QStringLiteral("a@example.com"));
    AuthStore store(keychain, *settings);
    ASSERT_TRUE(store.isSignedIn());
    EXPECT_EQ(store.accountEmail(), QStringLiteral("a@example.com"));
    const QUuid revision = store.credentialRevision();

    const auto result = oravel::test::await(store.validAccessToken());
    EXPECT_EQ(
        result, std::unexpected(AuthStore::AuthError { AuthStore::AuthError::Kind::sessionExpired, {} }));
    EXPECT_EQ(
        result.error().errorDescription(), QStringLiteral("Your session expired. Please sign in again."));
    EXPECT_FALSE(store.isSignedIn());
    EXPECT_FALSE(store.accountEmail());
    EXPECT_FALSE(settings->string(QStringLiteral("accountEmail")));
    EXPECT_NE(store.credentialRevision(), revision);
    // The keychain item stays, without tokens.
    EXPECT_EQ(AuthStore::AuthState::fromJson(keychain.read(QStringLiteral("auth-state")).data),
        (AuthStore::AuthState { {}, {}, QStringLiteral("g"), QStringLiteral("D") }));
}

} // namespace
