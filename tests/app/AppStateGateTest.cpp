/*
 * Checks where an error leads: to the account gate, the consent sheet, a status sentence or
 * silence, and whether the reading is kept for later. One table of rows serves both errors from
 * starting a reading and errors the player reports. The remaining tests cover player callbacks
 * from an earlier account, the switch into and out of service fallback, and the token and policy
 * snapshot a backend client carries.
 */
#include "AppStateFixture.h"

namespace oravel::test {
namespace {

using Kind = BackendError::Kind;

// One error with the situation it meets and the outcome expected. The first two flags are input,
// the next two say which sheet opens, and a status of none requires that no message is shown.
struct GateCase {
    const char *name;
    AppState::ClientError error;
    bool signedIn;
    bool onboarding;
    bool accountGate;
    bool consentSheet;
    std::optional<QString> status;
    bool holdsReading; // for routeStartError with a reading
};

void PrintTo(const GateCase &row, std::ostream *os)
{
    *os << row.name;
}

class AppStateGateTest : public AppStateFixture, public testing::WithParamInterface<GateCase> {
protected:
    // The keychain is filled before the state is built and onboarding is set after, because the
    // flag lives on the state itself.
    void prepare(const GateCase &row)
    {
        if (row.signedIn) {
            keychain.write(QStringLiteral("auth-state"),
                AuthStore::AuthState { QStringLiteral("a.b.c"), {}, {}, QStringLiteral("D") }.toJson());
        }
        makeState();
        state->setShowOnboarding(row.onboarding);
    }
};

TEST_P(AppStateGateTest, RouteStartErrorHoldsTheReadingAndOpensItsGate)
{
    const GateCase &row = GetParam();
    prepare(row);
    const ListeningSession held = reading(readingID(1), 1);
    state->routeStartError(row.error, held);
    EXPECT_EQ(state->showAccountGate(), row.accountGate);
    EXPECT_EQ(state->showCloudProcessingConsent(), row.consentSheet);
    EXPECT_EQ(state->statusMessage(), row.status);
    // Holding does not depend on a sheet opening: a studio voice refused to a signed-in user shows
    // only a sentence, yet the reading is kept.
    EXPECT_EQ(state->heldReading().gate.reading.has_value(), row.holdsReading);
}

// A suite of its own, so that it can be given fewer rows. With the full table, std::get below
// would throw for rows holding a sign-in error or a cancellation.
class AppStatePlayerGateTest : public AppStateGateTest { };

TEST_P(AppStatePlayerGateTest, PlayerGateOpensTheSameSheets)
{
    const GateCase &row = GetParam();
    prepare(row);
    state->player().onGateRequired(std::get<BackendError>(row.error));
    // The player keeps its own session, so the gate records only that it should resume. This holds
    // for every row, even a server error, for which routeStartError() holds nothing.
    EXPECT_TRUE(state->heldReading().gate.resumePlayer);
    EXPECT_EQ(state->showAccountGate(), row.accountGate);
    EXPECT_EQ(state->showCloudProcessingConsent(), row.consentSheet);
    EXPECT_EQ(state->statusMessage(), row.status);
    EXPECT_FALSE(state->heldReading().gate.reading);
}

// Defined ahead of gateRows, which copies them during start-up; objects in one source file are
// initialised in the order they appear.
const AuthStore::AuthError sessionExpired { AuthStore::AuthError::Kind::sessionExpired, {} };
const AuthStore::AuthError signInCancelled { AuthStore::AuthError::Kind::cancelled, {} };

// The same error can lead elsewhere depending on the situation. A studio voice opens the account
// gate when signed out but shows a sentence when signed in, and a missing consent choice opens no
// sheet during onboarding, though the reading is still held.
const std::vector<GateCase> gateRows = { GateCase { "AccountRequired",
                                             BackendError::of(Kind::accountRequired), true, false, true,
                                             false, {}, true },
    GateCase { "StudioVoiceSignedOut", BackendError::of(Kind::studioVoiceRequiresAccount), false, false, true,
        false, {}, true },
    GateCase { "StudioVoiceSignedIn", BackendError::of(Kind::studioVoiceRequiresAccount), true, false, false,
        false, QStringLiteral("This voice needs a free account."), true },
    GateCase { "ConsentRequired", BackendError::of(Kind::cloudProcessingChoiceRequired), false, false, false,
        true, {}, true },
    GateCase { "ConsentRequiredDuringOnboarding", BackendError::of(Kind::cloudProcessingChoiceRequired),
        false, true, false, false, {}, true },
    GateCase { "ServerError", BackendError::http(503, {}), false, false, false, false,
        QStringLiteral("Server error (503). Please try again."), false },
    GateCase { "CloudUnavailable", BackendError::of(Kind::cloudProcessingUnavailable), false, false, false,
        false,
        QStringLiteral("Cloud reading is unavailable right now. Your reading is saved. Please try again."),
        false },
    GateCase { "BadResponse", BackendError::of(Kind::badResponse), false, false, false, false,
        QStringLiteral("Unexpected response from the server."), false },
    GateCase { "SessionExpired", sessionExpired, true, false, true, false, {}, true },
    GateCase { "SignInCancelledShowsItsSentence", signInCancelled, true, false, false, false,
        QStringLiteral("Sign-in was cancelled."), false },
    GateCase { "TaskCancelledIsSilent", Cancelled {}, false, false, false, false, {}, false } };

// Keeps the eight of eleven rows whose error is a BackendError.
std::vector<GateCase> backendGateRows()
{
    std::vector<GateCase> rows;
    for (const GateCase &row : gateRows) {
        if (std::holds_alternative<BackendError>(row.error))
            rows.push_back(row);
    }
    return rows;
}

// The result becomes part of the test's name, so row names must be unique and made of letters,
// digits or underscores.
std::string rowName(const testing::TestParamInfo<GateCase> &info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Rows, AppStateGateTest, testing::ValuesIn(gateRows), rowName);
// The player reports backend errors only.
INSTANTIATE_TEST_SUITE_P(Rows, AppStatePlayerGateTest, testing::ValuesIn(backendGateRows()), rowName);

TEST_F(AppStateFixture, GateFromAPlayerOfAnEarlierAccountIsIgnored)
{
    makeState();
    // Moves the state on to a new generation while the player still belongs to the earlier one.
    // Both callbacks must then be dropped, or an old account's error would open a gate for the new
    // one.
    ++state->epoch().generation;
    state->player().onGateRequired(BackendError::of(Kind::accountRequired));
    state->player().onAvailabilityFallback();
    EXPECT_FALSE(state->showAccountGate());
    EXPECT_FALSE(state->heldReading().gate.resumePlayer);
    EXPECT_FALSE(state->fallbackActive());
}

TEST_F(AppStateFixture, AvailabilityFallbackEntersServiceContinuity)
{
    makeState();
    state->player().onAvailabilityFallback();
    EXPECT_TRUE(state->serviceContinuityActive());
    EXPECT_TRUE(state->fallbackActive());
    // Fallback is active here with its banner already dismissed, so entering it this way does not
    // raise the banner.
    EXPECT_TRUE(state->fallbackBannerDismissed());
    EXPECT_TRUE(state->player().isFallbackActive());
    EXPECT_TRUE(state->needsCloudRecovery());
    // Leaving has to clear the flag in the state and the one in the player; clearing only one
    // would let them disagree.
    state->leaveFallbackAfterGate();
    EXPECT_FALSE(state->serviceContinuityActive());
    EXPECT_FALSE(state->fallbackActive());
    EXPECT_FALSE(state->player().isFallbackActive());
}

TEST_F(AppStateFixture, SignedOutClientCarriesNoTokenAndTheCurrentSnapshot)
{
    // The stored state has no access token but does have another field filled, and that value must
    // not turn up as the client's token.
    keychain.write(QStringLiteral("auth-state"),
        AuthStore::AuthState { {}, {}, QStringLiteral("old-guest"), {} }.toJson());
    makeState();
    const auto first = await(state->makeBackendClient());
    const auto second = await(state->makeBackendClient());
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->authToken());
    EXPECT_EQ(first->cloudPolicySnapshot(), second->cloudPolicySnapshot());
    EXPECT_EQ(first->cloudPolicySnapshot().scope, state->consentScopeKey());
    // Both clients are alive at once, so different addresses prove that each has its own memory
    // and capabilities, while the policy snapshots are equal.
    EXPECT_NE(&first->acronymMemory(), &second->acronymMemory());
    EXPECT_NE(&first->cloudCapabilities(), &second->cloudCapabilities());
}

TEST_F(AppStateFixture, SignedInClientCarriesTheToken)
{
    // "e30" is the encoded form of {}, the empty header. The expiry lies centuries ahead, so the
    // token does not count as expired when the client is made.
    const QString token = QStringLiteral("e30.")
        + QString::fromLatin1(QByteArray(R"({"exp":9999999999,"sub":"u"})")
                                  .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        + QStringLiteral(".sig");
    keychain.write(QStringLiteral("auth-state"), AuthStore::AuthState { token, {}, {}, {} }.toJson());
    makeState();
    const auto client = await(state->makeBackendClient());
    ASSERT_TRUE(client);
    EXPECT_EQ(client->authToken(), token);
}

} // namespace
} // namespace oravel::test
