/*
 * Turns a body of newline-delimited JSON records into checked chunks and hands them to a callback.
 * read() feeds the body byte by byte to NDJSONFrames and passes each complete record to deliver(),
 * which runs it through consume(). That is a state machine whose position is m_started, the number
 * of chunks so far and m_done. When draining is required, by the caller or by the start frame, all
 * chunks wait until the body has ended validly; otherwise only the last one does. The first
 * failure ends the read.
 */
#include "backend/InterpretationStream.h"

#include "backend/NDJSONFrames.h"
#include "shared/json/StrictJson.h"

namespace oravel {

using namespace strictjson;

// Holds the fields of all frame types together. Decoding checks only their form; which ones must
// be present is decided by the consume method for the type.
struct InterpretationStream::Frame {
    QString type;
    std::optional<qint64> version;
    std::optional<QStringList> slotIds;
    std::optional<bool> requiresTerminalBeforeTTS;
    std::optional<qint64> index;
    std::optional<Slot> slot;
    std::optional<QStringList> newlyExpanded;
    std::optional<Processor> textInterpretation;
    std::optional<qint64> slotCount;
    std::optional<QString> code;
    std::optional<QString> environment;
};

namespace {

using Failure = InterpretationStream::Failure;

// Fails only on a malformed member. An absent one succeeds and leaves the target empty.
template <typename T> bool take(Member<T> member, std::optional<T> &into)
{
    if (!member)
        return false;
    into = std::move(*member);
    return true;
}

// Has three outcomes: a malformed slot is an error, an absent one is an empty optional, and a
// present one needs all three members.
std::expected<std::optional<InterpretationStream::Slot>, Invalid> decodeSlot(const QJsonObject &frame)
{
    auto object = optionalObject(frame, QLatin1StringView("slot"));
    if (!object)
        return std::unexpected(Invalid {});
    if (!*object)
        return std::nullopt;
    auto id = required(optionalString(**object, QLatin1StringView("id")));
    auto spoken = required(optionalString(**object, QLatin1StringView("spoken")));
    auto fallback = required(optionalBool(**object, QLatin1StringView("fallback")));
    if (!id || !spoken || !fallback)
        return std::unexpected(Invalid {});
    return InterpretationStream::Slot { *id, *spoken, *fallback };
}

std::expected<std::optional<InterpretationStream::Processor>, Invalid> decodeProcessor(
    const QJsonObject &frame)
{
    auto object = optionalObject(frame, QLatin1StringView("textInterpretation"));
    if (!object)
        return std::unexpected(Invalid {});
    if (!*object)
        return std::nullopt;
    // Only the status is compulsory at this stage; acceptProcessor() later turns down a report
    // without a provider.
    auto status = required(optionalString(**object, QLatin1StringView("status")));
    auto provider = optionalString(**object, QLatin1StringView("provider"));
    auto reason = optionalString(**object, QLatin1StringView("reason"));
    if (!status || !provider || !reason)
        return std::unexpected(Invalid {});
    return InterpretationStream::Processor { *status, *provider, *reason };
}

QString trimmedOfWhitespace(const QString &text)
{
    return text.trimmed();
}

} // namespace

std::optional<InterpretationStream::Frame> InterpretationStream::decodeFrame(const QByteArray &record)
{
    const auto object = parseObject(record);
    if (!object)
        return std::nullopt;
    InterpretationStream::Frame frame;
    auto type = required(optionalString(*object, QLatin1StringView("type")));
    auto slot = decodeSlot(*object);
    auto processor = decodeProcessor(*object);
    if (!type || !slot || !processor)
        return std::nullopt;
    frame.type = *type;
    frame.slot = *slot;
    frame.textInterpretation = *processor;
    // A malformed field rejects the record even if its type has no use for that field, such as a
    // bad index in a done frame.
    const bool ok = take(optionalInteger(*object, QLatin1StringView("version")), frame.version)
        && take(optionalStringArray(*object, QLatin1StringView("slotIds")), frame.slotIds)
        && take(optionalBool(*object, QLatin1StringView("requiresTerminalBeforeTTS")),
            frame.requiresTerminalBeforeTTS)
        && take(optionalInteger(*object, QLatin1StringView("index")), frame.index)
        && take(optionalStringArray(*object, QLatin1StringView("newlyExpanded")), frame.newlyExpanded)
        && take(optionalInteger(*object, QLatin1StringView("slotCount")), frame.slotCount)
        && take(optionalString(*object, QLatin1StringView("code")), frame.code)
        && take(optionalString(*object, QLatin1StringView("environment")), frame.environment);
    if (!ok)
        return std::nullopt;
    return frame;
}

std::expected<InterpretationStream, Failure> InterpretationStream::make(
    QStringList expectedIDs, const QStringList &knownAcronyms, bool drainRequired)
{
    // A set drops repeats, so ids a, b, a give 2 against 3 and fail. The ids must be unique
    // because deliver() recognises the last slot by its id alone.
    if (expectedIDs.isEmpty()
        || QSet<QString>(expectedIDs.cbegin(), expectedIDs.cend()).size() != expectedIDs.size())
        return std::unexpected(Failure::invalidStream());
    InterpretationStream stream;
    stream.m_expectedIDs = std::move(expectedIDs);
    stream.m_drainRequired = drainRequired;
    for (const QString &acronym : knownAcronyms)
        stream.m_seenAcronyms.insert(acronym.toLower());
    return stream;
}

std::expected<std::optional<InterpretationStream::Chunk>, Failure> InterpretationStream::consume(
    const QByteArray &record)
{
    // Nothing may follow the done frame, not even an error frame.
    if (m_done)
        return std::unexpected(Failure::invalidStream());
    const auto frame = decodeFrame(record);
    if (!frame)
        return std::unexpected(Failure::invalidStream());
    if (frame->type == u"start")
        return consumeStart(*frame);
    if (frame->type == u"slot")
        return consumeSlot(*frame);
    if (frame->type == u"done")
        return consumeDone(*frame);
    if (frame->type == u"error") {
        // An error frame before the start frame, or one without a code, falls through to
        // invalidStream.
        if (m_started && frame->code && !frame->code->isEmpty())
            return std::unexpected(Failure::server(*frame->code));
    }
    return std::unexpected(Failure::invalidStream());
}

std::expected<std::optional<InterpretationStream::Chunk>, Failure> InterpretationStream::consumeStart(
    const Frame &frame)
{
    // An empty optional equals no value, so a missing version or slotIds is rejected here as well.
    // The ids must match in order, not just as a set.
    if (frame.version != 1 || m_started || frame.slotIds != m_expectedIDs || !checkEnvironment(frame))
        return std::unexpected(Failure::invalidStream());
    m_started = true;
    // A missing flag counts as true. The frame can switch draining on, but a false does not undo
    // the caller's own request for it.
    if (frame.requiresTerminalBeforeTTS.value_or(true))
        m_drainRequired = true;
    return std::nullopt;
}

std::expected<std::optional<InterpretationStream::Chunk>, Failure> InterpretationStream::consumeSlot(
    const Frame &frame)
{
    // The index must equal the number of chunks already taken: after two chunks only index 2 is
    // accepted, so repeats and gaps fail. The tests before at() also keep it within range, since
    // the && chain stops at the first false.
    const bool placed = m_started && frame.index && *frame.index == m_chunks.size()
        && *frame.index < m_expectedIDs.size() && frame.slot
        && frame.slot->id == m_expectedIDs.at(static_cast<qsizetype>(*frame.index));
    if (!placed)
        return std::unexpected(Failure::invalidStream());
    const QString &spoken = frame.slot->spoken;
    // Exactly 12000 is still accepted. size() counts UTF-16 units, so a character outside the
    // basic plane counts as two.
    if (trimmedOfWhitespace(spoken).isEmpty() || spoken.size() > maximumSpokenLength || !frame.newlyExpanded)
        return std::unexpected(Failure::invalidStream());
    // Both calls change the stream's state, so they come after the checks that only look.
    if (!acceptProcessor(frame.textInterpretation) || !acceptAcronyms(*frame.newlyExpanded))
        return std::unexpected(Failure::invalidStream());
    Chunk chunk { *frame.slot, *frame.newlyExpanded, frame.textInterpretation };
    // Kept in both modes: the count gives the next expected index, and a draining read() hands the
    // chunks out from here.
    m_chunks.append(chunk);
    if (m_drainRequired)
        return std::nullopt;
    return chunk;
}

bool InterpretationStream::acceptProcessor(const std::optional<Processor> &reported)
{
    // Slots may leave the report out only until one has carried it; from then on each slot needs
    // one.
    if (!reported)
        return !m_processor;
    const bool known = (reported->status == u"primary" || reported->status == u"fallback")
        && (reported->provider == u"openai" || reported->provider == u"gemini")
        && (!reported->reason || *reported->reason == u"provider_unavailable");
    // The provider is fixed by the first report, while the status may still change from slot to
    // slot.
    if (!known || (m_processor && m_processor->provider != reported->provider))
        return false;
    m_processor = reported;
    return true;
}

// Checks every acronym before taking any, so a rejected frame leaves no trace.
bool InterpretationStream::acceptAcronyms(const QStringList &newlyExpanded)
{
    QSet<QString> seen = m_seenAcronyms;
    for (const QString &acronym : newlyExpanded) {
        const QString lower = acronym.toLower();
        if (trimmedOfWhitespace(acronym).isEmpty() || acronym.size() > maximumAcronymLength
            || seen.contains(lower))
            return false;
        // Added while looping, so a repeat within one frame is caught too: "Abc" followed by "ABC"
        // fails at the second.
        seen.insert(lower);
    }
    m_seenAcronyms = std::move(seen);
    // Keeps the spelling and order as sent, because the done frame is compared with this list
    // exactly.
    m_expanded.append(newlyExpanded);
    return true;
}

std::expected<std::optional<InterpretationStream::Chunk>, Failure> InterpretationStream::consumeDone(
    const Frame &frame)
{
    // The done frame must repeat the totals. Slots that expanded [A] and [B, C] need [A, B, C]
    // here, and with no expansions the list must still be present, but empty.
    const bool complete = frame.version == 1 && m_started && frame.slotCount
        && *frame.slotCount == m_expectedIDs.size() && *frame.slotCount == m_chunks.size()
        && frame.newlyExpanded == m_expanded && checkEnvironment(frame);
    if (!complete)
        return std::unexpected(Failure::invalidStream());
    m_done = true;
    return std::nullopt;
}

bool InterpretationStream::checkEnvironment(const Frame &frame)
{
    // The mere presence of the field rejects the frame, whatever its value.
    return !frame.environment.has_value();
}

// Hands a chunk over at once, except the last slot's, which waits for the end
// of a valid body.
QCoro::Task<BackendResult<void>> InterpretationStream::deliver(
    const QByteArray &record, std::optional<Chunk> &held, const ChunkCallback &onChunk)
{
    auto chunk = consume(record);
    if (!chunk)
        co_return std::unexpected(chunk.error());
    // Covers start and done frames, and slot frames while draining, when read() hands the chunks
    // out at the end.
    if (!*chunk)
        co_return BackendResult<void> {};
    // Holding the last slot back means the caller cannot have received every slot from a reply
    // that then turns out to be cut short or invalid.
    if ((*chunk)->slot.id == m_expectedIDs.constLast()) {
        held = std::move(**chunk);
        co_return BackendResult<void> {};
    }
    // The next record is not read until the callback has finished, so a slow receiver slows the
    // reading. Its failure ends the read.
    co_return co_await onChunk(std::move(**chunk));
}

// The body is held by reference across every suspension, so the caller must keep it alive until
// the task completes.
QCoro::Task<BackendResult<InterpretationStream>> InterpretationStream::read(
    std::optional<HttpResponseHead> response, ByteStream &body, QStringList expectedIDs,
    QStringList knownAcronyms, bool drainRequired, ChunkCallback onChunk, CancellationToken token)
{
    if (!response)
        co_return std::unexpected(Failure::invalidStream());
    // Comes before the content type check, so an error reply may have any type and still be
    // reported with its status and body.
    if (!response->isSuccess()) {
        QByteArray collected;
        while (true) {
            auto piece = co_await body.next();
            if (!piece)
                co_return std::unexpected(piece.error());
            if (piece->data.isEmpty())
                break;
            for (const char byte : piece->data) {
                if (token.isCancelled())
                    co_return std::unexpected(Cancelled {});
                // A body of exactly 65536 bytes is still reported as an HTTP failure; one byte
                // more makes it invalidStream instead.
                if (collected.size() >= maximumErrorBodyBytes)
                    co_return std::unexpected(Failure::invalidStream());
                collected.append(byte);
            }
        }
        co_return std::unexpected(Failure::http(response->statusCode, collected));
    }
    const auto contentType = response->header("Content-Type");
    // Matching only the beginning lets parameters such as a charset follow the type.
    if (!contentType || !contentType->toLower().startsWith("application/x-ndjson"))
        co_return std::unexpected(Failure::invalidStream());

    NDJSONFrames frames;
    auto made = make(std::move(expectedIDs), knownAcronyms, drainRequired);
    if (!made)
        co_return std::unexpected(made.error());
    InterpretationStream stream = std::move(*made);
    std::optional<Chunk> held;

    while (true) {
        auto piece = co_await body.next();
        if (!piece)
            co_return std::unexpected(piece.error());
        if (piece->data.isEmpty())
            break;
        for (const char byte : piece->data) {
            // Checked for each byte, because one piece can hold several records and the token may
            // be cancelled while a callback is awaited.
            if (token.isCancelled())
                co_return std::unexpected(Cancelled {});
            auto record = frames.append(byte);
            if (!record)
                co_return std::unexpected(record.error());
            // The record is not complete yet. Its bytes stay in the framer, so a record may span
            // several pieces.
            if (!*record)
                continue;
            auto delivered = co_await stream.deliver(**record, held, onChunk);
            if (!delivered)
                co_return std::unexpected(delivered.error());
        }
    }
    // The body may end just as the token is cancelled; without this check the held chunks could
    // still go out.
    if (token.isCancelled())
        co_return std::unexpected(Cancelled {});
    // The end of the body can complete one more record, which goes through the same checks as the
    // others.
    auto last = frames.finish();
    if (!last)
        co_return std::unexpected(last.error());
    if (*last) {
        auto delivered = co_await stream.deliver(**last, held, onChunk);
        if (!delivered)
            co_return std::unexpected(delivered.error());
    }
    // A body that ends without a done frame fails even if each record was valid, and any chunk
    // still held is dropped.
    if (!stream.m_started || !stream.m_done)
        co_return std::unexpected(Failure::invalidStream());

    // Only now is the whole reply known to be valid, so the chunks go out in slot order, each
    // awaited before the next.
    if (stream.m_drainRequired) {
        for (const Chunk &chunk : stream.m_chunks) {
            auto handed = co_await onChunk(chunk);
            if (!handed)
                co_return std::unexpected(handed.error());
        }
    } else if (held) {
        // Outside draining the earlier chunks have already been handed over, so just the last
        // slot's remains.
        auto handed = co_await onChunk(std::move(*held));
        if (!handed)
            co_return std::unexpected(handed.error());
    }
    co_return stream;
}

} // namespace oravel
