// The three POST calls of the client: speech synthesis, streamed
// interpretation and image description.
#include "backend/BackendClient.h"
#include "backend/HttpExchange.h"
#include "backend/InterpretationStream.h"
#include "model/HexEncodedBytes.h"
#include "shared/json/StrictJson.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace oravel {

using Kind = BackendError::Kind;

namespace {

void writeSortedJson(const QJsonValue &value, QByteArray &out);

// Strings as the platform's JSON writer escapes them, "/" included.
void writeString(const QString &text, QByteArray &out)
{
    out += '"';
    for (const char byte : text.toUtf8()) {
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            out += "\\/";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (static_cast<unsigned char>(byte) < 0x20)
                out += "\\u00"
                    + QByteArray::number(static_cast<unsigned char>(byte), 16).rightJustified(2, '0');
            else
                out += byte;
        }
    }
    out += '"';
}

// Recurses through the value and appends JSON without spaces, with object members in sorted order,
// so equal bodies give equal bytes. interpretationIdempotencyKey hashes this text, so a change to
// the escaping, the order or the number format here also changes the keys.
void writeSortedJson(const QJsonValue &value, QByteArray &out)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        QStringList keys = object.keys();
        std::sort(keys.begin(), keys.end());
        out += '{';
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (i > 0)
                out += ',';
            writeString(keys.at(i), out);
            out += ':';
            writeSortedJson(object.value(keys.at(i)), out);
        }
        out += '}';
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        out += '[';
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                out += ',';
            writeSortedJson(array.at(i), out);
        }
        out += ']';
    } else if (value.isString()) {
        writeString(value.toString(), out);
    } else if (value.isBool()) {
        out += value.toBool() ? "true" : "false";
    } else if (value.isDouble()) {
        // A JSON document has an array or object at its top, so the number is wrapped in an array
        // and the brackets are cut off again: 1.5 is written as [1.5] and leaves 1.5.
        out += QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact).chopped(1).sliced(1);
    } else {
        out += "null";
    }
}

QJsonObject voiceFields(QJsonObject body, const Voice &voice, const QStringList &alreadyExpanded)
{
    body.insert(QStringLiteral("voice"), voice.id);
    body.insert(QStringLiteral("already_expanded"), QJsonArray::fromStringList(alreadyExpanded));
    body.insert(QStringLiteral("allowInterpretationFallback"), true);
    return body;
}

} // namespace

// Ties the caller's request key to the exact body. Repeating the call with the same key and body
// gives the same result, while a changed voice, slot list or set of expanded acronyms gives a
// different one.
QString BackendClient::interpretationIdempotencyKey(const QString &requestKey, const QJsonObject &body)
{
    QByteArray input = requestKey.toUtf8();
    // The zero byte marks where the request key ends, so the hash input keeps a clear border
    // between key and body.
    input += '\0';
    writeSortedJson(body, input);
    const QByteArray digest = QCryptographicHash::hash(input, QCryptographicHash::Sha256);
    return u"interpret-v1:" + hexEncodedBytes(digest).join(QString());
}

// Waits for a place in the provider queue, then checks the admission again, because the wait can
// last as long as another call's whole exchange. The caller has to hold the returned lease until
// its own exchange is finished.
QCoro::Task<BackendResult<ProviderLease>> BackendClient::admitForSending(
    const Admission &admission, CancellationToken cancellation) const
{
    // The copy sits in the coroutine frame, so its members can still be reached after a co_await
    // even when the client the call was made on is gone. The other coroutines here do the same.
    const BackendClient self = *this;
    const QString key = self.providerQueueKey();
    auto token = co_await CloudProviderQueue::shared().acquire(
        key, admission.capability.providerWorkMustSerialize(), cancellation);
    if (!token)
        co_return std::unexpected(Cancelled {});
    // Made before the check, so that a refusal drops the lease along with this frame instead of
    // keeping the place.
    ProviderLease lease(key, *token);
    if (auto checked = self.checkBeforeSend(admission, cancellation); !checked)
        co_return std::unexpected(checked.error());
    co_return lease;
}

// Prepares the request, takes the queue place, runs the exchange and validates the reply, in that
// order. A failure ends the call with that step's error, and the exchange starts only once the
// lease is held.
QCoro::Task<BackendResult<Bytes>> BackendClient::postWhole(
    QString path, QJsonObject body, CancellationToken cancellation) const
{
    const BackendClient self = *this;
    auto prepared = co_await self.post(path, body, cancellation);
    if (!prepared)
        co_return std::unexpected(prepared.error());
    auto lease = co_await self.admitForSending(prepared->admission, cancellation);
    if (!lease)
        co_return std::unexpected(lease.error());
    HttpExchange exchange(self.streamSession(), prepared->request, "POST", prepared->body,
        self.m_timing.requestTimeout, cancellation);
    auto reply = co_await exchange.wholeReply(maximumReplyBytes);
    if (!reply)
        co_return std::unexpected(reply.error());
    auto valid = co_await self.validateResponse(
        reply->head, reply->body, prepared->admission.identity, cancellation);
    if (!valid)
        co_return std::unexpected(valid.error());
    // The lease goes back here: the caller only parses what was read.
    co_return Bytes { reply->body };
}

QCoro::Task<BackendResult<BackendClient::SynthesisResult>> BackendClient::streamTTS(PlaybackSlot slot,
    std::optional<QString> text, Voice voice, bool interpreter, std::optional<QString> idempotencyKey,
    bool allowVoiceFallback, CancellationToken cancellation) const
{
    const BackendClient self = *this;
    QJsonObject body = voiceFields({}, voice, self.m_acronymMemory->expanded());
    body.insert(QStringLiteral("slots"), QJsonArray { slotJSON(slot, text) });
    body.insert(QStringLiteral("interpreter"), interpreter);
    if (idempotencyKey)
        body.insert(QStringLiteral("idempotencyKey"), *idempotencyKey);
    if (allowVoiceFallback)
        body.insert(QStringLiteral("allowVoiceFallback"), true);
    // Taken before the first co_await, together with the acronym list above. The epoch may move
    // while the reply is under way; recordIfEpoch then gets this older number and can tell that
    // the acronyms belong to an earlier epoch.
    const qint64 epoch = self.m_acronymMemory->epochValue();

    auto reply = co_await self.postWhole(QStringLiteral("v1/stream-tts"), body, cancellation);
    if (!reply)
        co_return std::unexpected(reply.error());
    auto result
        = SynthesisReply::parse(reply->data, slot.id, voice.id, [&self, epoch](const QStringList &acronyms) {
              self.m_acronymMemory->recordIfEpoch(epoch, acronyms);
          });
    if (!result)
        co_return std::unexpected(result.error());
    co_return std::move(*result);
}

// Sends one request for all the slots and passes chunks to onChunk while the stream is still being
// read. The queue lease is a local, so it stays held until reading has ended and a failure, if
// there is one, has been mapped.
QCoro::Task<BackendResult<void>> BackendClient::interpretStream(QList<PlaybackSlot> slots, Voice voice,
    QString requestKey, ChunkHandler onChunk, CancellationToken cancellation) const
{
    const BackendClient self = *this;
    const qint64 epoch = self.m_acronymMemory->epochValue();
    const QStringList known = self.m_acronymMemory->expanded();
    QJsonArray slotObjects;
    QStringList expectedIDs;
    for (const PlaybackSlot &slot : slots) {
        slotObjects.append(slotJSON(slot));
        expectedIDs.append(slot.id);
    }
    QJsonObject body = voiceFields({}, voice, known);
    body.insert(QStringLiteral("slots"), slotObjects);
    body.insert(QStringLiteral("priority"), true);
    // True for every policy except ordinary, so an unselected policy asks for zero retention as
    // well.
    body.insert(QStringLiteral("requireZeroContentRetention"),
        self.m_cloudPolicySnapshot.policy != CloudProcessingPolicy::ordinary);
    // The key is worked out before the insert, so the hash covers the fields set above but not the
    // key itself. A field added after this line would not count towards it.
    body.insert(QStringLiteral("idempotencyKey"), interpretationIdempotencyKey(requestKey, body));

    auto prepared = co_await self.post(QStringLiteral("v1/interpret-stream"), body, cancellation);
    if (!prepared)
        co_return std::unexpected(prepared.error());
    auto lease = co_await self.admitForSending(prepared->admission, cancellation);
    if (!lease)
        co_return std::unexpected(lease.error());

    const QString identity = prepared->admission.identity;
    auto perChunk = [self, epoch, identity, onChunk, cancellation](InterpretationStream::Chunk chunk) {
        return self.deliverChunk(std::move(chunk), epoch, identity, onChunk, cancellation);
    };
    HttpExchange exchange(self.streamSession(), prepared->request, "POST", prepared->body,
        self.m_timing.requestTimeout, cancellation);
    auto head = co_await exchange.head();
    if (!head)
        co_return std::unexpected(head.error());
    auto read = co_await InterpretationStream::read(*head, exchange, expectedIDs, known,
        prepared->admission.capability.providerWorkMustSerialize(), perChunk, cancellation);
    // Ends the exchange after success and failure alike, and before the mapping below, which can
    // suspend again.
    exchange.cancel();
    if (!read)
        co_return std::unexpected(co_await self.mappedStreamFailure(read.error(), *prepared, cancellation));
    co_return BackendResult<void> {};
}

// A chunk that arrives after a cancellation, an epoch change or an identity switch is dropped
// whole: neither the acronym memory nor the handler sees it, and the reader gets Cancelled back.
QCoro::Task<BackendResult<void>> BackendClient::deliverChunk(InterpretationStream::Chunk chunk, qint64 epoch,
    QString identity, ChunkHandler onChunk, CancellationToken cancellation) const
{
    const BackendClient self = *this;
    if (cancellation.isCancelled() || self.m_acronymMemory->epochValue() != epoch
        || self.isStale(identity, cancellation))
        co_return std::unexpected(Cancelled {});
    // Recorded before the handler runs, so a request built while the handler is at work can
    // already list these acronyms.
    self.m_acronymMemory->recordIfEpoch(epoch, chunk.newlyExpanded);
    const QList<InterpretedSlot> interpreted { { chunk.slot.id, chunk.slot.spoken, chunk.slot.fallback } };
    co_return co_await onChunk(interpreted, chunk.newlyExpanded);
}

// Turns the stream reader's own failure type into a BackendError or whatever validateResponse
// reports. Other failures, such as Cancelled or TransportError, pass through unchanged.
QCoro::Task<BackendFailure> BackendClient::mappedStreamFailure(
    BackendFailure failure, PreparedRequest prepared, CancellationToken cancellation) const
{
    const BackendClient self = *this;
    // Points into the by-value parameter, which lives in this coroutine's frame and so outlasts
    // the co_await below.
    const auto *stream = std::get_if<InterpretationStreamFailure>(&failure);
    if (!stream)
        co_return failure;
    switch (stream->kind) {
    case InterpretationStreamFailure::Kind::server:
        if (stream->code == u"content_privacy_unverified") {
            // Forgets the cached capability, so the next lookup for this identity fetches a new
            // record instead of reusing the one that admitted this call.
            self.m_cloudCapabilities->invalidate(prepared.admission.identity);
            co_return BackendError::of(Kind::cloudProcessingUnavailable);
        }
        co_return BackendError::http(502, QStringLiteral("Enhance stopped before the stream completed."));
    case InterpretationStreamFailure::Kind::http: {
        // Builds a head without headers from the saved status, so that validateResponse maps a
        // refused stream the way it does a refused postWhole call.
        const HttpResponseHead head { prepared.request.url(), stream->status, {} };
        auto mapped
            = co_await self.validateResponse(head, stream->body, prepared.admission.identity, cancellation);
        if (!mapped)
            co_return mapped.error();
        co_return BackendError::of(Kind::badResponse);
    }
    case InterpretationStreamFailure::Kind::invalidStream:
        break;
    }
    co_return BackendError::of(Kind::badResponse);
}

QCoro::Task<BackendResult<QString>> BackendClient::interpretImage(ImagePipeline::PreparedImage image,
    std::optional<ImagePipeline::Context> context, Voice voice, QString slotID,
    CancellationToken cancellation) const
{
    const BackendClient self = *this;
    const QJsonObject contextObject = context.value_or(image.context).dictionary();
    QJsonObject imageObject { { QStringLiteral("base64"), QString::fromLatin1(image.data.toBase64()) },
        { QStringLiteral("mimeType"), image.mimeType } };
    if (!contextObject.isEmpty())
        imageObject.insert(QStringLiteral("context"), contextObject);
    PlaybackSlot slot;
    slot.id = slotID;
    slot.kind = SlotKind::imageAlt;
    slot.text = QStringLiteral("Uncaptioned image skipped.");
    QJsonObject body = voiceFields({}, voice, self.m_acronymMemory->expanded());
    body.insert(QStringLiteral("slots"), QJsonArray { slotJSON(slot) });
    body.insert(QStringLiteral("image"), imageObject);
    body.insert(QStringLiteral("allowImageFallback"), true);
    const qint64 epoch = self.m_acronymMemory->epochValue();

    auto reply = co_await self.postWhole(QStringLiteral("v1/interpret"), body, cancellation);
    if (!reply)
        co_return std::unexpected(reply.error());

    const auto object = strictjson::parseObjectReporting(reply->data);
    // Two failures are told apart here. Text that is not JSON reports its parse error, while valid
    // JSON that is not an object, such as [1], carries NoError and becomes badResponse below.
    if (!object && object.error().error != QJsonParseError::NoError)
        co_return std::unexpected(JsonReadError { object.error().error });
    if (!object)
        co_return std::unexpected(BackendError::of(Kind::badResponse));
    // Done before the description is checked, so the acronyms are passed on even when the reply
    // has no usable altText.
    if (const auto acronyms = strictjson::stringArrayIfPresent(*object, QLatin1StringView("newlyExpanded")))
        self.m_acronymMemory->recordIfEpoch(epoch, *acronyms);
    const auto altText = strictjson::stringIfPresent(*object, QLatin1StringView("altText"));
    const QString description = altText ? altText->trimmed() : QString();
    if (description.isEmpty())
        co_return std::unexpected(BackendError::of(Kind::badResponse));
    co_return description;
}

} // namespace oravel
