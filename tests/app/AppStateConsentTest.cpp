/*
 * Checks how the central state derives the scope key for cloud-processing consent, and how a
 * consent record is read, accepted and outdated by a change of server. Keychain contents are
 * written before makeState(), because sign-in data is read when the state is built; the scope key
 * can be asked for only afterwards. A stored record counts only while its scope matches the
 * current key, so another server address makes the state ask again. The later tests follow a
 * reading that beginCloudProcessing() holds until acceptCloudProcessing() stores the consent and
 * starts it.
 */
#include "AppStateFixture.h"
#include "accounts/CloudProcessingConsent.h"
#include "accounts/CloudProcessingPolicyState.h"

#include <QCryptographicHash>

namespace oravel::test {
namespace {

const QString deviceID = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");

// Builds a token of three parts joined by dots: an empty JSON header, the payload, and the literal
// "sig" as signature. Both encoded parts use the URL alphabet without padding, as token parts do.
// The payload {} would give "e30.e30.sig".
QString jwtWithPayload(const QByteArray &payload)
{
    const auto piece = [](const QByteArray &bytes) {
        return QString::fromLatin1(
            bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    return piece("{}") + QLatin1Char('.') + piece(payload) + QStringLiteral(".sig");
}

class AppStateConsentTest : public AppStateFixture {
protected:
    // Has to run before makeState(), since a state that already exists has read its sign-in data.
    void signInWith(const QString &token)
    {
        keychain.write(
            QStringLiteral("auth-state"), AuthStore::AuthState { token, {}, {}, deviceID }.toJson());
    }
    // Stores a fixed device identifier and no token. The guest's scope key depends on the device,
    // so without a fixed one the key could not be compared with a constant.
    void guestDevice()
    {
        keychain.write(QStringLiteral("auth-state"), AuthStore::AuthState { {}, {}, {}, deviceID }.toJson());
    }
};

// One row of the scope key table. With no backendBaseURL the setting stays unwritten and the
// default server applies; expected is a SHA-256 digest as 64 lower-case hex digits.
struct ScopeCase {
    const char *name;
    std::optional<QString> backendBaseURL;
    std::optional<QByteArray> tokenPayload; // none: signed out
    const char *expected;
};

void PrintTo(const ScopeCase &row, std::ostream *os)
{
    *os << row.name;
}

class AppStateScopeTest : public AppStateConsentTest, public testing::WithParamInterface<ScopeCase> { };

TEST_P(AppStateScopeTest, GoldenScopeKeys)
{
    const ScopeCase &row = GetParam();
    if (row.backendBaseURL)
        settings->setString(QStringLiteral("backendBaseURL"), *row.backendBaseURL);
    if (row.tokenPayload)
        signInWith(jwtWithPayload(*row.tokenPayload));
    else
        guestDevice();
    makeState();
    EXPECT_EQ(state->consentScopeKey(), QLatin1String(row.expected));
}

// The digests are written out rather than computed, so any change to the text being hashed fails
// here. Such a change would also orphan consents already stored, because their scope would no
// longer match. The two guest rows share a device and differ only in server, which must be enough
// to change the key.
INSTANTIATE_TEST_SUITE_P(Rows, AppStateScopeTest,
    testing::Values(ScopeCase { "Guest", std::nullopt, std::nullopt,
                        "3312644a0cb02e914bbe7b41be794a98878f362bddc90069c69905039ca78d42" },
        ScopeCase { "GuestOnAnotherServer", QStringLiteral("https://staging.oravel.test"), std::nullopt,
            "abd6e45d20e84656dc99b2832a1edd749c7c268828d38711c28c89e2244295ac" },
        ScopeCase { "SignedInSubject", std::nullopt, QByteArray(R"({"sub":"user_01HXYZ","exp":9999999999})"),
            "a0b1b1d940e51c9f0734ee9d72eeb864fbc7a0c35d5f7c166a97689e210468ef" }),
    [](const testing::TestParamInfo<ScopeCase> &info) { return std::string(info.param.name); });

// A token without "sub" names no account, so the key is the hash of the server address, a newline
// and "unknown-account-" followed by the credential revision.
TEST_F(AppStateConsentTest, AccountWithoutSubjectUsesTheUpperCaseCredentialRevision)
{
    signInWith(jwtWithPayload(R"({"exp":9999999999})"));
    makeState();
    // QUuid prints lower-case hex, while the hashed text holds the revision in upper case and
    // without braces; leaving out either conversion gives a different digest.
    const QString revision = state->auth().credentialRevision().toString(QUuid::WithoutBraces).toUpper();
    const QByteArray text = "https://api.oravel.app\nunknown-account-" + revision.toLatin1();
    EXPECT_EQ(state->consentScopeKey(),
        QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex()));
    // Invalidating the credentials gives a new revision, while text still holds the earlier one.
    // The keys must now differ, so that consent given for one unknown account does not carry over
    // to the next.
    state->auth().invalidateCredentials();
    EXPECT_NE(state->consentScopeKey(),
        QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex()));
}

// The keychain starts empty here, so the state has to make the device identifier itself. Two equal
// keys in a row show that it is not made afresh on each call.
TEST_F(AppStateConsentTest, GuestDeviceIdentifierIsMadeOnceAndUpperCase)
{
    makeState();
    const QString first = state->consentScopeKey();
    EXPECT_EQ(first, state->consentScopeKey());
    const QString id = state->auth().deviceID();
    EXPECT_EQ(id, id.toUpper());
}

// One row of the stored record table. The record is a function because the scope is known only
// once the state exists; returning nullopt leaves the setting unwritten.
struct PolicyCase {
    const char *name;
    std::function<std::optional<QByteArray>(const QString &scope)> record;
    CloudProcessingPolicy expected;
};

void PrintTo(const PolicyCase &row, std::ostream *os)
{
    *os << row.name;
}

class AppStatePolicyTest : public AppStateConsentTest, public testing::WithParamInterface<PolicyCase> { };

// The record is written after the state is built, so a row with a valid record passes only if the
// policy is read from the settings later than construction.
TEST_P(AppStatePolicyTest, ReadsTheStoredRecord)
{
    guestDevice();
    makeState();
    const QString scope = state->consentScopeKey();
    if (const auto record = GetParam().record(scope))
        settings->setData(QStringLiteral("cloudProcessingConsentV1"), *record);
    EXPECT_EQ(state->storedCloudProcessingPolicy(), GetParam().expected);
}

// Joins the JSON by hand without escaping, so the arguments must contain no quotes or backslashes.
// For "ordinary" the text ends in "policy":"ordinary"}.
QByteArray record(const QString &version, const QString &scope, const QString &policy)
{
    return R"({"version":")" + version.toUtf8() + R"(","scope":")" + scope.toUtf8() + R"(","policy":")"
        + policy.toUtf8() + R"("})";
}

// Must equal the terms version the state accepts. If that version moves on, the Ordinary and
// StrictHonoured rows read as unselected until this constant follows.
const QString terms = QStringLiteral("2026-12-18-provider-terms-v1");

// A record takes effect only if it decodes, carries the current version and scope, and names a
// known policy. The failing rows each break one of these conditions, and all fall back to
// unselected, which means asking again.
INSTANTIATE_TEST_SUITE_P(Rows, AppStatePolicyTest,
    testing::Values(PolicyCase { "NoRecord", [](const QString &) { return std::nullopt; },
                        CloudProcessingPolicy::unselected },
        PolicyCase { "Undecodable", [](const QString &) { return QByteArray("{not json"); },
            CloudProcessingPolicy::unselected },
        PolicyCase { "Ordinary",
            [](const QString &scope) { return record(terms, scope, QStringLiteral("ordinary")); },
            CloudProcessingPolicy::ordinary },
        PolicyCase { "StrictHonoured",
            [](const QString &scope) { return record(terms, scope, QStringLiteral("strict")); },
            CloudProcessingPolicy::strict },
        PolicyCase { "UnknownPolicy",
            [](const QString &scope) { return record(terms, scope, QStringLiteral("lenient")); },
            CloudProcessingPolicy::unselected },
        PolicyCase { "OtherVersion",
            [](const QString &scope) {
                return record(QStringLiteral("2025-01-01-terms"), scope, QStringLiteral("ordinary"));
            },
            CloudProcessingPolicy::unselected },
        PolicyCase { "OtherScope",
            [](const QString &) {
                return record(terms, QString(64, QLatin1Char('0')), QStringLiteral("ordinary"));
            },
            CloudProcessingPolicy::unselected }),
    [](const testing::TestParamInfo<PolicyCase> &info) { return std::string(info.param.name); });

TEST_F(AppStateConsentTest, AcceptingStoresOrdinaryForThisScopeAndPlaysTheHeldReading)
{
    makeState();
    const ListeningSession held = reading(readingID(1), 2);
    store.save(held);
    // No consent is stored yet, so the reading is held and the sheet opens instead of playback
    // starting.
    state->beginCloudProcessing(held, state->readingRequest(), {});
    ASSERT_TRUE(state->showCloudProcessingConsent());
    ASSERT_EQ(state->heldReading().cloud.reading, held);

    // Agreement is tied to the scope it was given for. A key that differs from the current one is
    // refused, and the sheet stays open.
    EXPECT_FALSE(state->acceptCloudProcessing(QString(64, QLatin1Char('a'))));
    EXPECT_TRUE(state->showCloudProcessingConsent());

    // Taken before accepting, because acceptance starts the held reading under a new request
    // identifier.
    const QUuid before = state->readingRequest();
    EXPECT_TRUE(state->acceptCloudProcessing(state->consentScopeKey()));
    EXPECT_EQ(state->storedCloudProcessingPolicy(), CloudProcessingPolicy::ordinary);
    EXPECT_EQ(CloudProcessingPolicyState::shared().value().policy, CloudProcessingPolicy::ordinary);
    EXPECT_FALSE(state->showCloudProcessingConsent());
    EXPECT_FALSE(state->heldReading().cloud.reading);
    EXPECT_NE(state->readingRequest(), before);
    // The starting session is known as soon as the call returns, but the player receives it only
    // after settle() has run the pending events.
    EXPECT_EQ(state->startingSessionID(), held.id);
    settle();
    ASSERT_TRUE(state->player().session());
    EXPECT_EQ(state->player().session()->id, held.id);
}

// A keyring that keeps nothing: the guest's scope, and so the consent given
// for it, hold from one launch to the next.
TEST_F(AppStateConsentTest, ConsentGivenOnceHoldsAcrossRestartsWhereTheKeyringKeepsNothing)
{
    // Set before the first state is built, so that none of the four launches can save its device
    // identifier.
    keychain.setWritesFail(true);
    QStringList scopes;
    int asked = 0;
    for (int launch = 0; launch < 4; ++launch) {
        SCOPED_TRACE(launch);
        // Stands for a restart: the earlier state is destroyed and a new one is built over the
        // same settings and keychain.
        makeState();
        scopes.append(state->consentScopeKey());
        const ListeningSession fresh = reading(readingID(launch + 1), 2);
        store.save(fresh);
        state->beginCloudProcessing(fresh, state->readingRequest(), {});
        // Only launch 0 should enter here. Launches 1 to 3 find the stored consent and go straight
        // on to playing, so asked ends at 1.
        if (state->showCloudProcessingConsent()) {
            ++asked;
            ASSERT_TRUE(state->acceptCloudProcessing(state->consentScopeKey()));
        }
        EXPECT_TRUE(state->auth().isSessionOnly());
        settle();
        ASSERT_TRUE(state->player().session()) << "the reading went on";
    }
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(scopes, QStringList(4, scopes.first()));
}

// Accepting normally starts a held reading under a new request. While an import is active the
// request identifier must stay the same, or the import would lose its place as the current
// request.
TEST_F(AppStateConsentTest, AcceptingDuringAnImportOnlyStoresTheConsent)
{
    makeState();
    state->startReading(QStringLiteral("Some words to read."), QStringLiteral("Clipboard"));
    ASSERT_TRUE(state->importActivity().isActive());
    const QUuid request = state->readingRequest();
    EXPECT_TRUE(state->acceptCloudProcessing(state->consentScopeKey()));
    EXPECT_EQ(state->readingRequest(), request);
    EXPECT_EQ(state->storedCloudProcessingPolicy(), CloudProcessingPolicy::ordinary);
    settle();
}

TEST_F(AppStateConsentTest, ServerChangeAsksAgainAndKeepsTheReadingHeld)
{
    makeState();
    storeConsent();
    const ListeningSession playing = reading(readingID(1), 2);
    store.save(playing);
    state->playReading(playing, std::nullopt, false);
    settle();
    ASSERT_TRUE(state->player().session());

    // The setting changes first and the state is told afterwards. Consent stored for the earlier
    // address no longer matches the new scope, so the policy reads as unselected both from the
    // settings and from the shared state.
    settings->setString(QStringLiteral("backendBaseURL"), QStringLiteral("https://staging.oravel.test"));
    state->handleServerChanged();
    EXPECT_EQ(state->storedCloudProcessingPolicy(), CloudProcessingPolicy::unselected);
    EXPECT_EQ(CloudProcessingPolicyState::shared().value().policy, CloudProcessingPolicy::unselected);
    ASSERT_TRUE(state->heldReading().cloud.reading);
    EXPECT_EQ(state->heldReading().cloud.reading->id, playing.id);
    // The reading moves from the player into the hold, yet the sheet does not open by itself; the
    // user sees only the message, and recovery is offered.
    EXPECT_FALSE(state->showCloudProcessingConsent());
    EXPECT_EQ(state->statusMessage(),
        QStringLiteral("The server address changed. Review terms before continuing."));
    EXPECT_TRUE(state->needsCloudRecovery());
}

TEST_F(AppStateConsentTest, ServerChangeWhileIdleOnlyShowsTheMessage)
{
    makeState();
    state->handleServerChanged();
    EXPECT_FALSE(state->heldReading().cloud.reading);
    EXPECT_TRUE(state->heldReading().cloud.images.isEmpty());
    EXPECT_EQ(state->statusMessage(),
        QStringLiteral("The server address changed. Review terms before continuing."));
}

TEST_F(AppStateConsentTest, OnboardingAgreementCompletesOnboarding)
{
    makeState();
    startAndWait();
    ASSERT_TRUE(state->showOnboarding());
    // Without agreement the call returns false and onboarding must still be open for the second
    // call, which then records both the onboarding version and the seen flag.
    EXPECT_FALSE(state->completeOnboarding(false, state->consentScopeKey()));
    EXPECT_TRUE(state->completeOnboarding(true, state->consentScopeKey()));
    EXPECT_FALSE(state->showOnboarding());
    EXPECT_EQ(
        settings->string(QStringLiteral("macOnboardingVersion")), QLatin1String(AppState::onboardingVersion));
    EXPECT_EQ(settings->boolean(QStringLiteral("hasSeenOnboarding")), true);
}

} // namespace
} // namespace oravel::test
