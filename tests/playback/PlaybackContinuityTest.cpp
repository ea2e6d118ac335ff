#include "playback/PlaybackContinuity.h"

#include <gtest/gtest.h>

namespace oravel {
namespace {

using Kind = BackendError::Kind;

struct RetryCase {
    const char *name;
    int status;
    QByteArray body;
    bool retryable;
};

TEST(PlaybackContinuity, RetryableStatuses)
{
    const RetryCase cases[] = {
        { "timeout", 408, {}, true },
        { "rate limit", 429, {}, true },
        { "server error", 500, {}, true },
        { "unavailable", 503, {}, true },
        { "last 5xx", 599, {}, true },
        { "bad request", 400, {}, false },
        { "not found", 404, {}, false },
        { "gone", 410, {}, false },
        { "client closed", 499, {}, false },
        { "past 5xx", 600, {}, false },
        { "busy review", 409, R"({"error":"review_request_busy"})", true },
        { "settled review", 409, R"({"error":"review_request_already_settled"})", true },
        { "busy code in a nested error", 409, R"({"error":{"code":"review_request_busy"}})", false },
        { "busy code at the top level only", 409, R"({"code":"review_request_busy"})", false },
        { "empty object", 409, "{}", false },
        { "plain text", 409, "review_request_busy", false },
        { "other code", 409, R"({"error":"Review_Request_Busy"})", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlaybackContinuity::isRetryable(c.status, c.body), c.retryable) << c.name;
}

struct ContinueCase {
    const char *name;
    PlaybackFailure failure;
    bool continues;
};

TEST(PlaybackContinuity, WhichFailuresGoOnWithTheSystemVoice)
{
    const ContinueCase cases[] = {
        { "cancellation", Cancelled {}, false },
        { "transport timeout", TransportError { QNetworkReply::TimeoutError }, true },
        { "connection lost", TransportError { QNetworkReply::RemoteHostClosedError }, true },
        { "transport cancelled", TransportError { QNetworkReply::OperationCanceledError }, false },
        { "undecodable audio", PlaybackContinuity::AudioFailure::decoding, true },
        { "interpretation retired", PlaybackContinuity::AudioFailure::interpretationRetirement, true },
        { "stream server provider down",
            InterpretationStreamFailure::server(QStringLiteral("provider_unavailable")), true },
        { "stream server interpretation failed",
            InterpretationStreamFailure::server(QStringLiteral("interpretation_failed")), true },
        { "stream server privacy",
            InterpretationStreamFailure::server(QStringLiteral("content_privacy_unverified")), false },
        { "stream http 503", InterpretationStreamFailure::http(503, {}), true },
        { "stream http 409 busy",
            InterpretationStreamFailure::http(409, R"({"error":"review_request_busy"})"), true },
        { "stream http 400", InterpretationStreamFailure::http(400, {}), false },
        { "invalid stream", InterpretationStreamFailure::invalidStream(), true },
        { "backend 502", BackendError::http(502, QStringLiteral("<html>")), true },
        { "backend 409 busy", BackendError::http(409, QStringLiteral(R"({"error":"review_request_busy"})")),
            true },
        { "backend 403", BackendError::http(403, {}), false },
        { "synthesis unavailable", BackendError::of(Kind::synthesisUnavailable), true },
        { "account required", BackendError::of(Kind::accountRequired), false },
        { "studio voice", BackendError::of(Kind::studioVoiceRequiresAccount), false },
        { "voice unavailable", BackendError::of(Kind::voiceUnavailable), true },
        { "consent choice", BackendError::of(Kind::cloudProcessingChoiceRequired), false },
        { "cloud unavailable", BackendError::of(Kind::cloudProcessingUnavailable), true },
        { "bad response", BackendError::of(Kind::badResponse), true },
        { "format failure reaching the rule directly", PlaybackAudioFormat::Failure::invalidAudio, false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(PlaybackContinuity::shouldContinueWithSystemVoice(c.failure), c.continues) << c.name;
}

TEST(PlaybackContinuity, GatesAreExactlyTheBackendCasesThatStop)
{
    for (const Kind kind : { Kind::http, Kind::synthesisUnavailable, Kind::accountRequired,
             Kind::studioVoiceRequiresAccount, Kind::voiceUnavailable, Kind::cloudProcessingChoiceRequired,
             Kind::cloudProcessingUnavailable, Kind::badResponse }) {
        const BackendError error = BackendError::of(kind);
        EXPECT_EQ(PlaybackContinuity::isGate(error),
            kind != Kind::http && !PlaybackContinuity::shouldContinueWithSystemVoice(error))
            << static_cast<int>(kind);
    }
}

} // namespace
} // namespace oravel
