/*
 * Checks how an HTTP reply becomes success or a particular backend error, and what text the user
 * gets for it. One table passes a status and a body to the check and so fixes which of them wins
 * when both say something. A second table covers the lookup of the error code inside the body on
 * its own. The last tests cover the user's sentences and the comparison that the other
 * expectations rely on.
 */
#include "backend/BackendClient.h"

#include <gtest/gtest.h>

using namespace oravel;
using Kind = BackendError::Kind;

namespace {

// Returns an optional, so that a row can also pass no head at all, which stands for a reply that
// was not HTTP.
std::optional<HttpResponseHead> status(int code)
{
    HttpResponseHead head;
    head.statusCode = code;
    return head;
}

struct HttpCase {
    // Also used as the gtest parameter name, so it must be unique and hold letters, digits and
    // underscores only.
    const char *name;
    std::optional<HttpResponseHead> response;
    QByteArray body;
    std::optional<BackendError> error; // none: success
};

class CheckHTTPTable : public testing::TestWithParam<HttpCase> { };

TEST_P(CheckHTTPTable, MapsStatusAndCode)
{
    const HttpCase &row = GetParam();
    const auto result = BackendClient::checkHTTP(row.response, row.body);
    if (row.error) {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), *row.error);
    } else {
        EXPECT_TRUE(result.has_value());
    }
}

// The range 200 to 299 succeeds whatever the body says, and 300 is already a failure. Outside it a
// known code in the body goes before the status: the privacy code on a 401 gives
// cloudProcessingUnavailable, not accountRequired. Then 401 and 501 have meanings of their own,
// and other statuses keep number and body. Codes are compared with case, and a body that is not
// valid UTF-8 becomes an empty text.
INSTANTIATE_TEST_SUITE_P(Precedence, CheckHTTPTable,
    testing::Values(HttpCase { "NotHttp", std::nullopt, {}, BackendError::of(Kind::badResponse) },
        HttpCase { "Ok", status(200), "whatever", std::nullopt },
        HttpCase { "Status299", status(299), {}, std::nullopt },
        HttpCase { "Status300", status(300), "moved", BackendError::http(300, QStringLiteral("moved")) },
        HttpCase { "PrivacyBeats401", status(401), R"({"error":"content_privacy_unverified"})",
            BackendError::of(Kind::cloudProcessingUnavailable) },
        HttpCase { "PrivacyOn200IsStillSuccess", status(200), R"({"error":"content_privacy_unverified"})",
            std::nullopt },
        HttpCase { "Unauthorized", status(401), {}, BackendError::of(Kind::accountRequired) },
        HttpCase { "AccountRequiredCode", status(403), R"({"error":{"code":"account_required"}})",
            BackendError::of(Kind::accountRequired) },
        HttpCase { "StudioVoiceOn501", status(501), R"({"code":"studio_voice_requires_account"})",
            BackendError::of(Kind::studioVoiceRequiresAccount) },
        HttpCase { "Plain501", status(501), {}, BackendError::of(Kind::voiceUnavailable) },
        HttpCase {
            "Unmapped501Code", status(501), R"({"error":"nope"})", BackendError::of(Kind::voiceUnavailable) },
        HttpCase { "ErrorObjectHidesTopLevelCode", status(403), R"({"error":{},"code":"account_required"})",
            BackendError::http(403, QStringLiteral(R"({"error":{},"code":"account_required"})")) },
        HttpCase { "ErrorNumberFallsBackToTopLevelCode", status(403),
            R"({"error":5,"code":"account_required"})", BackendError::of(Kind::accountRequired) },
        HttpCase {
            "PaymentRequired", status(402), "pay up", BackendError::http(402, QStringLiteral("pay up")) },
        HttpCase { "CodeComparedExactly", status(403), R"({"error":"Account_Required"})",
            BackendError::http(403, QStringLiteral(R"({"error":"Account_Required"})")) },
        HttpCase { "BodyNotUtf8", status(500), "\xff\xfe", BackendError::http(500, QString()) }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BackendErrors, ErrorCodeLookup)
{
    // A string under error is the code. An object there is final: with 7 as its code the result is
    // none, and the top-level code is not tried. With error null or absent the top-level code is
    // used, provided it is a string.
    const std::pair<QByteArray, std::optional<QString>> rows[] = {
        { "not json", std::nullopt },
        { "[1,2]", std::nullopt },
        { R"({"error":"busy"})", QStringLiteral("busy") },
        { R"({"error":{"code":"busy"},"code":"other"})", QStringLiteral("busy") },
        { R"({"error":{"code":7},"code":"other"})", std::nullopt },
        { R"({"error":null,"code":"other"})", QStringLiteral("other") },
        { R"({"code":"other"})", QStringLiteral("other") },
        { R"({"code":3})", std::nullopt },
    };
    for (const auto &[body, code] : rows)
        EXPECT_EQ(BackendClient::errorCode(body), code) << body.constData();
}

TEST(BackendErrors, SentencesShownToTheUser)
{
    // The error keeps the body, but the sentence shows just the status, so text sent by the server
    // does not reach the user.
    EXPECT_EQ(BackendError::http(500, QStringLiteral("secret body")).errorDescription(),
        QStringLiteral("Server error (500). Please try again."));
    EXPECT_EQ(BackendError::of(Kind::cloudProcessingChoiceRequired).errorDescription(),
        QStringLiteral("Review and accept the cloud processing terms to continue."));
    EXPECT_EQ(BackendError::of(Kind::cloudProcessingUnavailable).errorDescription(),
        QStringLiteral("Cloud reading is unavailable right now. Your reading is saved. Please try again."));
    EXPECT_EQ(BackendError::of(Kind::voiceUnavailable).errorDescription(),
        QStringLiteral("That voice isn't available yet."));
    EXPECT_FALSE(BackendError::of(Kind::accountRequired).errorDescription().isEmpty());
}

TEST(BackendErrors, EqualityCoversThePayload)
{
    EXPECT_EQ(BackendError::http(500, QStringLiteral("a")), BackendError::http(500, QStringLiteral("a")));
    EXPECT_NE(BackendError::http(500, QStringLiteral("a")), BackendError::http(500, QStringLiteral("b")));
    // The bodies are equally empty here, so the status alone must make the difference.
    EXPECT_NE(BackendError::http(500, {}), BackendError::http(502, {}));
}

} // namespace
