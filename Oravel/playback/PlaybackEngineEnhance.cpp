// The Enhance flow: which slots go into one interpretation request, the
// request itself, and synthesis waiting for a slot's interpreted text.
#include "model/ListeningSessionRules.h"
#include "playback/InterpretationReadiness.h"
#include "playback/PlaybackEngine.h"

namespace oravel {

namespace {
PlaybackFailure cancelled()
{
    return Cancelled {};
}

QCoro::Task<PlaybackResult<void>> finished(PlaybackResult<void> outcome)
{
    co_return outcome;
}
} // namespace

QCoro::Task<PlaybackResult<QString>> PlaybackEngine::awaitInterpretation(
    PlaybackSlot slot, CancellationToken token)
{
    QPointer<PlaybackEngine> self(this);
    const qint64 generation = m_generation;
    const qint64 revision = m_clientEpoch.revision;
    const qint64 interpretGeneration = m_enhance.generation();
    const std::optional<QString> readingID = m_session ? std::optional(m_session->id) : std::nullopt;
    const auto isStale = [=, this] {
        return !self || token.isCancelled() || generation != m_generation
            || revision != m_clientEpoch.revision || interpretGeneration != m_enhance.generation()
            || !m_clientEpoch.isReady
            || (m_session ? std::optional(m_session->id) : std::nullopt) != readingID;
    };
    if (isStale())
        co_return std::unexpected(cancelled());

    if (m_enhance.isRunning(slot.id)) {
        auto awaited = co_await awaitInterpretTask(slot, isStale);
        if (!awaited)
            co_return std::unexpected(awaited.error());
        if (*awaited)
            co_return std::move(**awaited);
    }

    const QList<PlaybackSlot> candidates = interpretationCandidates(slot);
    if (candidates.isEmpty() || candidates.first().id != slot.id)
        co_return storedSpokenText(slot).value_or(slot.text);

    if (m_enhance.takeFastPath(slot.id)) {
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
    if (!m_enhance.isRunning(slot.id))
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
    const auto task = m_enhance.outcome(slot.id);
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
            || (!sentences.at(index).spokenText && !hasAudio(index) && !m_enhance.isRunning(it->id)))
            candidates.append(*it);
    }
    return candidates;
}

void PlaybackEngine::startInterpretationBatch(const QList<PlaybackSlot> &candidates)
{
    const QList<PlaybackSlot> batch = EnhanceRequests::batchOf(candidates);
    if (batch.isEmpty() || !m_session)
        return;
    InterpretContext context { m_session->id, m_enhance.generation(), m_clientEpoch.revision, m_client,
        m_voice };
    auto started = m_enhance.start(batch);
    runInterpretStream(
        started.token, batch, std::move(context), std::move(started.readiness), started.cancel);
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
            m_enhance.finish(token, batch);
    } else {
        readiness->fail(outcome.error());
    }
    if (self)
        m_enhance.streamEnded(token);
}

bool PlaybackEngine::acceptsChunk(const InterpretContext &context) const
{
    return context.interpretGeneration == m_enhance.generation() && context.revision == m_clientEpoch.revision
        && m_clientEpoch.isReady && m_session && m_session->id == context.readingID;
}

void PlaybackEngine::applyInterpretation(
    const QList<BackendClient::InterpretedSlot> &chunk, const PlaybackBackend &client)
{
    if (!m_session)
        return;
    ListeningSession copy = *m_session;
    for (const auto &interpreted : chunk) {
        if (m_enhance.takeSuperseded(interpreted.id))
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
