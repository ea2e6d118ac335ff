#include "playback/EnhanceRequests.h"

#include "model/UnicodeText.h"
#include "playback/InterpretationReadiness.h"

namespace oravel {

namespace {
constexpr qsizetype kMaximumBatchSlots = 3;
constexpr qsizetype kMaximumBatchBytes = 1600;

// The readiness object lives as long as any of its waits.
QCoro::Task<PlaybackResult<void>> waitForSlot(
    std::shared_ptr<InterpretationReadiness> readiness, QString slotID, CancellationToken token)
{
    co_return co_await readiness->wait(std::move(slotID), std::move(token));
}
} // namespace

QList<PlaybackSlot> EnhanceRequests::batchOf(const QList<PlaybackSlot> &candidates)
{
    if (candidates.isEmpty())
        return {};
    QList<PlaybackSlot> batch { candidates.first() };
    qsizetype bytes = UnicodeText::utf8Length(candidates.first().text);
    for (qsizetype i = 1; i < candidates.size() && batch.size() < kMaximumBatchSlots; ++i) {
        bytes += UnicodeText::utf8Length(candidates.at(i).text);
        if (bytes > kMaximumBatchBytes)
            break;
        batch.append(candidates.at(i));
    }
    return batch;
}

std::shared_ptr<EnhanceRequests::Outcome> EnhanceRequests::outcome(const QString &slotID) const
{
    return m_tasks.value(slotID).result;
}

EnhanceRequests::Started EnhanceRequests::start(const QList<PlaybackSlot> &batch)
{
    const QUuid token = QUuid::createUuid();
    auto readiness = std::make_shared<InterpretationReadiness>();
    for (const PlaybackSlot &slot : batch) {
        Task task;
        task.result = std::make_shared<Outcome>(waitForSlot(readiness, slot.id, task.source.token()));
        m_tasks.insert(slot.id, std::move(task));
        m_taskTokens.insert(slot.id, token);
    }
    CancellationSource stream;
    m_streams.insert(token, stream);
    return { token, std::move(readiness), stream.token() };
}

void EnhanceRequests::finish(const QUuid &token, const QList<PlaybackSlot> &batch)
{
    for (const PlaybackSlot &slot : batch) {
        if (m_taskTokens.value(slot.id) != token)
            continue;
        m_tasks.remove(slot.id);
        m_taskTokens.remove(slot.id);
        m_superseded.remove(slot.id);
    }
}

void EnhanceRequests::supersede(const QString &slotID)
{
    if (m_tasks.contains(slotID))
        m_superseded.insert(slotID);
}

void EnhanceRequests::cancel()
{
    ++m_generation;
    for (auto &task : m_tasks)
        task.source.cancel();
    for (auto &stream : m_streams)
        stream.cancel();
    m_streams.clear();
    m_tasks.clear();
    m_taskTokens.clear();
    m_superseded.clear();
}

bool EnhanceRequests::takeFastPath(const QString &slotID)
{
    if (m_fastPathSlotID != slotID)
        return false;
    m_fastPathSlotID.reset();
    return true;
}

} // namespace oravel
