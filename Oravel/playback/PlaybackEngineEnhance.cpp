// The Enhance flow: which slots go into one interpretation request, the
// request itself, and synthesis waiting for a slot's interpreted text.
#include "model/ListeningSessionRules.h"
#include "model/UnicodeText.h"
#include "playback/InterpretationReadiness.h"
#include "playback/PlaybackEngine.h"

namespace oravel {

namespace {
constexpr qsizetype kMaximumBatchSlots = 3;
constexpr qsizetype kMaximumBatchBytes = 1600;

PlaybackFailure cancelled()
{
    return Cancelled {};
}

QCoro::Task<PlaybackResult<void>> finished(PlaybackResult<void> outcome)
{
    co_return outcome;
}
} // namespace

// The readiness object lives as long as any of its waits.
QCoro::Task<PlaybackResult<void>> PlaybackEngine::waitForSlot(
    std::shared_ptr<InterpretationReadiness> readiness, QString slotID, CancellationToken token)
{
    co_return co_await readiness->wait(std::move(slotID), std::move(token));
}

QCoro::Task<PlaybackResult<QString>> PlaybackEngine::awaitInterpretation(
    PlaybackSlot slot, CancellationToken token)
{
    QPointer<PlaybackEngine> self(this);
    const qint64 generation = m_generation;
    const qint64 revision = m_clientEpoch.revision;
    const qint64 interpretGeneration = m_interpretGeneration;
    const std::optional<QString> readingID = m_session ? std::optional(m_session->id) : std::nullopt;
    const auto isStale = [=, this] {
        return !self || token.isCancelled() || generation != m_generation
            || revision != m_clientEpoch.revision || interpretGeneration != m_interpretGeneration
            || !m_clientEpoch.isReady
            || (m_session ? std::optional(m_session->id) : std::nullopt) != readingID;
    };
    if (isStale())
        co_return std::unexpected(cancelled());

    if (m_interpretTasks.contains(slot.id)) {
        auto awaited = co_await awaitInterpretTask(slot, isStale);
        if (!awaited)
            co_return std::unexpected(awaited.error());
        if (*awaited)
            co_return std::move(**awaited);
    }

    const QList<PlaybackSlot> candidates = interpretationCandidates(slot);
    if (candidates.isEmpty() || candidates.first().id != slot.id)
        co_return storedSpokenText(slot).value_or(slot.text);

    if (m_fastPathEligibleSlotID == slot.id) {
        m_fastPathEligibleSlotID.reset();
        if (isFastPathEligible(slot)) {
            const auto client = m_client;
            const auto mustSerialize = co_await client->providerWorkMustSerialize(token);
            if (!mustSerialize)
                co_return std::unexpected(mustSerialize.error());
            if (isStale())
                co_return std::unexpected(cancelled());
            if (*mustSerialize == false) {
                storeSpokenText(slot.text, slot);
                startInterpretationBatch(candidates.mid(1));
                co_return std::move(slot.text);
            }
        }
    }

    startInterpretationBatch(candidates);
    if (!m_interpretTasks.contains(slot.id))
        co_return storedSpokenText(slot).value_or(slot.text);
    auto awaited = co_await awaitInterpretTask(slot, isStale);
    if (!awaited)
        co_return std::unexpected(awaited.error());
    co_return awaited->value_or(slot.text);
}

// The slot's stored text once its running request has delivered; none when
// the request brought no text for it (its content changed meanwhile).
QCoro::Task<PlaybackResult<std::optional<QString>>> PlaybackEngine::awaitInterpretTask(
    PlaybackSlot slot, std::function<bool()> isStale)
{
    const auto task = m_interpretTasks.value(slot.id).result;
    const auto outcome = co_await task->value();
    if (!outcome)
        co_return std::unexpected(outcome.error());
    if (isStale())
        co_return std::unexpected(cancelled());
    co_return storedSpokenText(slot);
}

QList<PlaybackSlot> PlaybackEngine::interpretationCandidates(const PlaybackSlot &slot) const
{
    if (!m_session)
        return { slot };
    const auto position = m_slotTable.positionOf(slot.id);
    if (!position)
        return { slot };
    const auto &all = slots();
    const auto start = all.cbegin() + *position;
    const auto &sentences = m_session->sentences;
    const qint64 own = firstIndexOf(slot);
    const qint64 segment = own >= 0 && own < sentences.size() ? sentences.at(own).segmentIndex : 0;

    QList<PlaybackSlot> candidates;
    for (auto it = start; it != all.cend(); ++it) {
        const qint64 index = firstIndexOf(*it);
        if (index < 0 || index >= sentences.size() || sentences.at(index).segmentIndex != segment)
            break;
        const bool requested = it->id == slot.id;
        if (requested
            || (!sentences.at(index).spokenText && !hasAudio(index) && !m_interpretTasks.contains(it->id)))
            candidates.append(*it);
    }
    return candidates;
}

void PlaybackEngine::startInterpretationBatch(const QList<PlaybackSlot> &candidates)
{
    if (candidates.isEmpty())
        return;
    QList<PlaybackSlot> batch { candidates.first() };
    qsizetype bytes = UnicodeText::utf8Length(candidates.first().text);
    for (qsizetype i = 1; i < candidates.size() && batch.size() < kMaximumBatchSlots; ++i) {
        bytes += UnicodeText::utf8Length(candidates.at(i).text);
        if (bytes > kMaximumBatchBytes)
            break;
        batch.append(candidates.at(i));
    }
    startInterpretation(batch);
}

void PlaybackEngine::startInterpretation(const QList<PlaybackSlot> &batch)
{
    if (!m_session)
        return;
    InterpretContext context { m_session->id, m_interpretGeneration, m_clientEpoch.revision, m_client,
        m_voice };
    const QUuid token = QUuid::createUuid();
    auto readiness = std::make_shared<InterpretationReadiness>();
    for (const PlaybackSlot &slot : batch) {
        InterpretTask task;
        task.result = std::make_shared<SharedResult<PlaybackResult<void>>>(
            waitForSlot(readiness, slot.id, task.source.token()));
        m_interpretTasks.insert(slot.id, std::move(task));
        m_interpretTaskTokens.insert(slot.id, token);
    }
    CancellationSource stream;
    m_interpretStreams.insert(token, stream);
    runInterpretStream(token, batch, std::move(context), std::move(readiness), stream.token());
}

QCoro::Task<> PlaybackEngine::runInterpretStream(QUuid token, QList<PlaybackSlot> batch,
    InterpretContext context, std::shared_ptr<InterpretationReadiness> readiness, CancellationToken cancel)
{
    QPointer<PlaybackEngine> self(this);
    const auto client = context.client;
    const auto onChunk
        = [self, context, readiness, cancel](
              QList<BackendClient::InterpretedSlot> chunk) -> QCoro::Task<PlaybackResult<void>> {
        if (cancel.isCancelled() || !self || !self->acceptsChunk(context))
            return finished(std::unexpected(cancelled()));
        self->applyInterpretation(chunk, *context.client);
        QStringList ids;
        for (const auto &slot : chunk)
            ids.append(slot.id);
        readiness->markReady(ids);
        return finished({});
    };
    const auto outcome
        = co_await client->interpretStream(batch, context.voice, context.readingID, onChunk, cancel);
    if (outcome) {
        if (self)
            finishInterpretation(token, batch);
    } else {
        readiness->fail(outcome.error());
    }
    if (self)
        m_interpretStreams.remove(token);
}

bool PlaybackEngine::acceptsChunk(const InterpretContext &context) const
{
    return context.interpretGeneration == m_interpretGeneration && context.revision == m_clientEpoch.revision
        && m_clientEpoch.isReady && m_session && m_session->id == context.readingID;
}

void PlaybackEngine::applyInterpretation(
    const QList<BackendClient::InterpretedSlot> &chunk, const PlaybackBackend &client)
{
    if (!m_session)
        return;
    ListeningSession copy = *m_session;
    for (const auto &interpreted : chunk) {
        if (m_supersededInterpretSlotIDs.remove(interpreted.id))
            continue;
        const auto position = m_slotTable.positionOf(interpreted.id);
        if (!position)
            continue;
        const qint64 index = firstIndexOf(slots().at(*position));
        if (index < 0 || index >= copy.sentences.size())
            continue;
        copy.sentences[index].spokenText = interpreted.spoken;
    }
    copy.expandedAcronyms = client.expandedAcronyms();
    saveSession(std::move(copy));
}

void PlaybackEngine::finishInterpretation(const QUuid &token, const QList<PlaybackSlot> &batch)
{
    for (const PlaybackSlot &slot : batch) {
        if (m_interpretTaskTokens.value(slot.id) != token)
            continue;
        m_interpretTasks.remove(slot.id);
        m_interpretTaskTokens.remove(slot.id);
        m_supersededInterpretSlotIDs.remove(slot.id);
    }
}

void PlaybackEngine::storeSpokenText(const QString &text, const PlaybackSlot &slot)
{
    const qint64 index = firstIndexOf(slot);
    if (!m_session || index < 0 || index >= m_session->sentences.size())
        return;
    ListeningSession copy = *m_session;
    copy.sentences[index].spokenText = text;
    saveSession(std::move(copy));
}

} // namespace oravel
