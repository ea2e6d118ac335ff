#include "backend/SynthesisReply.h"

#include "backend/BackendClient.h"
#include "backend/NDJSONFrames.h"
#include "backend/SlotStreamOrder.h"
#include "shared/json/StrictJson.h"

#include <QJsonObject>

namespace oravel {
namespace {

using Kind = BackendError::Kind;
using Parsed = std::expected<SynthesisResult, BackendError>;

Parsed bad()
{
    return std::unexpected(BackendError::of(Kind::badResponse));
}

BackendError mappedErrorEvent(const QByteArray &line)
{
    const auto code = BackendClient::errorCode(line);
    if (code == u"account_required")
        return BackendError::of(Kind::accountRequired);
    if (code == u"studio_voice_requires_account")
        return BackendError::of(Kind::studioVoiceRequiresAccount);
    return BackendError::of(Kind::synthesisUnavailable);
}

bool carriesProvenance(const QString &type)
{
    return type == u"voice_fallback" || type == u"audio" || type == u"sentence_end" || type == u"done";
}

std::optional<double> numberIfPresent(const QJsonObject &event, QLatin1StringView key)
{
    const QJsonValue value = event.value(key);
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

} // namespace

Parsed SynthesisReply::parse(
    const QByteArray &body, const QString &slotID, const QString &voiceID, const AcronymSink &onNewlyExpanded)
{
    QList<QByteArray> lines;
    if (isValidUtf8(body)) {
        for (const QByteArray &line : body.split('\n')) {
            if (!line.isEmpty())
                lines.append(line);
        }
    }
    if (lines.isEmpty())
        return bad();

    SynthesisResult result;
    SlotStreamOrder order { slotID };
    for (const QByteArray &line : lines) {
        const auto event = strictjson::parseObject(line);
        const auto type
            = event ? strictjson::stringIfPresent(*event, QLatin1StringView("type")) : std::nullopt;
        if (!type)
            return bad();
        if (!order.accept(*type, strictjson::stringIfPresent(*event, QLatin1StringView("slotId")),
                strictjson::stringArrayIfPresent(*event, QLatin1StringView("slotIds"))))
            return bad();
        if (const auto acronyms
            = strictjson::stringArrayIfPresent(*event, QLatin1StringView("newlyExpanded")))
            onNewlyExpanded(*acronyms);
        if (carriesProvenance(*type)) {
            if (auto provenance = VoiceProvenance::fromJSON(*event)) {
                if (provenance->requestedVoice != voiceID)
                    return bad();
                // Before the first chunk the provenance may still change.
                if (!result.audioData.isEmpty() && result.voiceProvenance
                    && *result.voiceProvenance != *provenance)
                    return bad();
                result.voiceProvenance = std::move(provenance);
            }
        }
        if (*type == u"audio") {
            const auto data = strictjson::stringIfPresent(*event, QLatin1StringView("data"));
            const auto bytes = data ? decodeStrictBase64(*data) : std::nullopt;
            if (!bytes || bytes->isEmpty())
                return bad();
            result.audioData.append(*bytes);
        } else if (*type == u"sentence_end") {
            result.durationSeconds = numberIfPresent(*event, QLatin1StringView("durationSeconds"));
            if (!result.durationSeconds)
                result.durationSeconds = numberIfPresent(*event, QLatin1StringView("estimatedSeconds"));
        } else if (*type == u"error") {
            return std::unexpected(mappedErrorEvent(line));
        }
    }
    if (!order.started || !order.sawAudio || !order.done || order.invalid || result.audioData.isEmpty())
        return bad();
    return result;
}

std::optional<QByteArray> decodeStrictBase64(const QString &text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    const QByteArray latin = text.toLatin1();
    const qsizetype padding = latin.endsWith("==") ? 2 : latin.endsWith('=') ? 1 : 0;
    for (qsizetype i = 0; i < latin.size() - padding; ++i) {
        const char c = latin.at(i);
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || c == '+' || c == '/';
        if (!alphabet || text.at(i).unicode() > 0x7f)
            return std::nullopt;
    }
    auto decoded = QByteArray::fromBase64Encoding(latin, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

} // namespace oravel
