#include "playback/PlaybackContinuity.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace oravel {

namespace {

template <typename... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
// clang 16 deduces no aggregate's arguments by itself.
template <typename... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

bool isBusyReply(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    const QJsonValue code = object.value(QLatin1String("error"));
    if (object.isEmpty() || !code.isString())
        return false;
    const QString text = code.toString();
    return text == QLatin1String("review_request_busy")
        || text == QLatin1String("review_request_already_settled");
}

bool isInterpretationFailureCode(const QString &code)
{
    return code == QLatin1String("interpretation_failed")
        || code == QLatin1String("text_interpretation_unavailable")
        || code == QLatin1String("image_interpretation_unavailable")
        || code == QLatin1String("provider_unavailable");
}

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
    case Kind::accountRequired:
    case Kind::studioVoiceRequiresAccount:
    case Kind::cloudProcessingChoiceRequired:
        return false;
    }
    return false;
}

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
    return std::visit([](auto &&value) -> PlaybackFailure { return std::move(value); }, std::move(failure));
}

bool isCancellation(const PlaybackFailure &failure)
{
    return std::holds_alternative<Cancelled>(failure);
}

QString userSentence(const PlaybackFailure &failure)
{
    return std::visit(
        Overloaded {
            [](const BackendError &error) { return error.errorDescription(); },
            [](const PlaybackAudioFormat::Failure &error) {
                return PlaybackAudioFormat::errorDescription(error);
            },
            [](const PlaybackContinuity::AudioFailure &) {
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

namespace PlaybackContinuity {

bool isRetryable(int status, const QByteArray &body)
{
    if (status == 408 || status == 429)
        return true;
    if (status == 409)
        return isBusyReply(body);
    return status >= 500 && status <= 599;
}

bool shouldContinueWithSystemVoice(const PlaybackFailure &failure)
{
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
