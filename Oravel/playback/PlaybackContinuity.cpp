/*
 * Answers three questions about a failure: whether the reading goes on with the system voice, what
 * the listener is told, and what the log records. Each answer visits the PlaybackFailure variant
 * and picks a case by the type it holds. HTTP failures of plain requests and of Enhance streams
 * both end in isRetryable, so a status is judged alike for the two. The functions keep no state
 * and can be called in any order.
 */
#include "playback/PlaybackContinuity.h"

#include "platform/Overloaded.h"
#include "shared/json/StrictJson.h"

namespace oravel {

namespace {

// A body that is not a JSON object, or has no string under "error", does not count as busy, so a
// 409 with such a body is not retryable.
bool isBusyReply(const QByteArray &body)
{
    const auto object = strictjson::parseObject(body);
    if (!object)
        return false;
    const auto code = strictjson::stringIfPresent(*object, QLatin1StringView("error"));
    return code
        && (*code == QLatin1String("review_request_busy")
            || *code == QLatin1String("review_request_already_settled"));
}

// Only these codes from an Enhance stream let the reading go on; with another server code
// shouldContinueWithSystemVoice answers false.
bool isInterpretationFailureCode(const QString &code)
{
    return code == QLatin1String("interpretation_failed")
        || code == QLatin1String("text_interpretation_unavailable")
        || code == QLatin1String("image_interpretation_unavailable")
        || code == QLatin1String("provider_unavailable");
}

// An HTTP error is judged by status and body, the other kinds by kind alone. A kind the switch
// does not name ends in false, so an unknown one does not silently switch the voice.
bool continuesAfter(const BackendError &error)
{
    using Kind = BackendError::Kind;
    switch (error.kind) {
    case Kind::http:
        return PlaybackContinuity::isRetryable(error.status, error.body.toUtf8());
    case Kind::synthesisUnavailable:
    case Kind::voiceUnavailable:
    case Kind::cloudProcessingUnavailable:
    case Kind::badResponse:
        return true;
    // These three kinds are the ones isGate names; a new gate has to be added in both places.
    case Kind::accountRequired:
    case Kind::studioVoiceRequiresAccount:
    case Kind::cloudProcessingChoiceRequired:
        return false;
    }
    return false;
}

// A malformed stream lets the reading go on whatever it contained, while a server error depends on
// its code and an HTTP error on its status.
bool continuesAfter(const InterpretationStreamFailure &failure)
{
    using Kind = InterpretationStreamFailure::Kind;
    switch (failure.kind) {
    case Kind::server:
        return isInterpretationFailureCode(failure.code);
    case Kind::http:
        return PlaybackContinuity::isRetryable(failure.status, failure.body);
    case Kind::invalidStream:
        return true;
    }
    return false;
}

} // namespace

PlaybackFailure toPlaybackFailure(BackendFailure failure)
{
    // Each alternative of BackendFailure has to convert to PlaybackFailure, so a type added to the
    // first but not to the second fails to compile here.
    return std::visit([](auto &&value) -> PlaybackFailure { return std::move(value); }, std::move(failure));
}

bool isCancellation(const PlaybackFailure &failure)
{
    return std::holds_alternative<Cancelled>(failure);
}

QString userSentence(const PlaybackFailure &failure)
{
    // The last, generic lambda takes what has no wording of its own: Cancelled, JsonReadError,
    // stream failures and framing errors all read as a bad response. The typed lambdas win over it
    // in overload resolution, whatever their order.
    return std::visit(
        Overloaded {
            [](const BackendError &error) { return error.errorDescription(); },
            [](const PlaybackAudioFormat::Failure &error) {
                return PlaybackAudioFormat::errorDescription(error);
            },
            [](const PlaybackContinuity::AudioFailure &) {
                // The player's own audio failures borrow the wording for invalid audio, whichever
                // of the two values they hold.
                return PlaybackAudioFormat::errorDescription(PlaybackAudioFormat::Failure::invalidAudio);
            },
            [](const TransportError &error) {
                return error.timedOut() ? QStringLiteral("The request timed out.")
                                        : QStringLiteral("The network connection was lost.");
            },
            [](const auto &) { return BackendError::of(BackendError::Kind::badResponse).errorDescription(); },
        },
        failure);
}

namespace {

QString backendKindName(BackendError::Kind kind)
{
    using Kind = BackendError::Kind;
    switch (kind) {
    case Kind::http:
        return QStringLiteral("http");
    case Kind::synthesisUnavailable:
        return QStringLiteral("synthesis unavailable");
    case Kind::accountRequired:
        return QStringLiteral("account required");
    case Kind::studioVoiceRequiresAccount:
        return QStringLiteral("studio voice requires an account");
    case Kind::voiceUnavailable:
        return QStringLiteral("voice unavailable");
    case Kind::cloudProcessingChoiceRequired:
        return QStringLiteral("cloud processing choice required");
    case Kind::cloudProcessingUnavailable:
        return QStringLiteral("cloud processing unavailable");
    case Kind::badResponse:
        return QStringLiteral("bad response");
    }
    return QStringLiteral("unknown");
}

QString framingRuleName(NDJSONFrames::FramingError error)
{
    switch (error) {
    case NDJSONFrames::FramingError::recordTooLarge:
        return QStringLiteral("record over %1 bytes").arg(NDJSONFrames::maximumRecordBytes);
    case NDJSONFrames::FramingError::streamTooLarge:
        return QStringLiteral("stream over %1 bytes").arg(NDJSONFrames::maximumStreamBytes);
    case NDJSONFrames::FramingError::invalidUTF8:
        return QStringLiteral("record not UTF-8");
    }
    return QStringLiteral("unknown");
}

QString streamFailureName(const InterpretationStreamFailure &failure)
{
    using Kind = InterpretationStreamFailure::Kind;
    switch (failure.kind) {
    case Kind::server:
        return QStringLiteral("server error, code ") + failure.code;
    case Kind::http:
        return QStringLiteral("HTTP status %1").arg(failure.status);
    case Kind::invalidStream:
        return QStringLiteral("invalid stream");
    }
    return QStringLiteral("unknown");
}

} // namespace

QString logDescription(const PlaybackFailure &failure)
{
    // There is no generic lambda here, so a new alternative in PlaybackFailure does not compile
    // until it is given a log text.
    return std::visit(
        Overloaded {
            [](const Cancelled &) -> QString { return QStringLiteral("cancelled"); },
            [](const BackendError &error) -> QString {
                // For an HTTP error only the status is written; the body that BackendError also
                // carries stays out of the log.
                return error.kind == BackendError::Kind::http
                    ? QStringLiteral("backend: HTTP status %1").arg(error.status)
                    : QStringLiteral("backend: ") + backendKindName(error.kind);
            },
            [](const TransportError &error) -> QString {
                return QStringLiteral("transport: network error %1%2")
                    .arg(int(error.code))
                    .arg(error.timedOut() ? QStringLiteral(" (timed out)") : QString());
            },
            [](const JsonReadError &error) -> QString {
                return QStringLiteral("reply: not JSON (%1)").arg(int(error.error));
            },
            [](const InterpretationStreamFailure &error) -> QString {
                return QStringLiteral("Enhance stream: ") + streamFailureName(error);
            },
            [](const NDJSONFrames::FramingError &error) -> QString {
                return QStringLiteral("stream framing: ") + framingRuleName(error);
            },
            [](const PlaybackContinuity::AudioFailure &error) -> QString {
                return error == PlaybackContinuity::AudioFailure::decoding
                    ? QStringLiteral("audio: not readable or decodable")
                    : QStringLiteral("audio: Enhance failed and the plain text may not go to the cloud now");
            },
            [](const PlaybackAudioFormat::Failure &error) -> QString {
                return QStringLiteral("audio format: ") + PlaybackAudioFormat::errorDescription(error);
            },
        },
        failure);
}

namespace PlaybackContinuity {

bool isRetryable(int status, const QByteArray &body)
{
    if (status == 408 || status == 429)
        return true;
    // A conflict is temporary only when the body says so: a 409 with "review_request_busy" gives
    // true, a 409 with an empty body false. Among the other statuses 503 gives true and 404 false.
    if (status == 409)
        return isBusyReply(body);
    return status >= 500 && status <= 599;
}

bool shouldContinueWithSystemVoice(const PlaybackFailure &failure)
{
    // A backend error with status 503 passes through continuesAfter and isRetryable and gives
    // true; status 401 takes the same path and gives false. A transport error continues unless the
    // operation was cancelled. JSON, framing and audio format failures fall to the generic lambda
    // and give false.
    return std::visit(
        Overloaded {
            [](const Cancelled &) { return false; },
            [](const TransportError &error) { return error.code != QNetworkReply::OperationCanceledError; },
            [](const AudioFailure &) { return true; },
            [](const InterpretationStreamFailure &error) { return continuesAfter(error); },
            [](const BackendError &error) { return continuesAfter(error); },
            [](const auto &) { return false; },
        },
        failure);
}

bool isGate(const BackendError &error)
{
    using Kind = BackendError::Kind;
    return error.kind == Kind::accountRequired || error.kind == Kind::studioVoiceRequiresAccount
        || error.kind == Kind::cloudProcessingChoiceRequired;
}

} // namespace PlaybackContinuity

} // namespace oravel
