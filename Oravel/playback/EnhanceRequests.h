#pragma once

#include "model/ListeningSession.h"
#include "platform/async/CancellationToken.h"
#include "platform/async/SharedResult.h"
#include "playback/PlaybackContinuity.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <memory>
#include <optional>

namespace oravel {

class InterpretationReadiness;

// The Enhance requests running for the loaded reading: which slots wait on
// which request, each request's cancellation, the slots whose text was
// replaced while their request ran, and the generation that every request
// and waiter checks. Main thread only.
class EnhanceRequests {
public:
    using Outcome = SharedResult<PlaybackResult<void>>;

    // One request just begun for a batch of slots.
    struct Started {
        QUuid token;
        std::shared_ptr<InterpretationReadiness> readiness;
        CancellationToken cancel;
    };

    EnhanceRequests() = default;
    EnhanceRequests(const EnhanceRequests &) = delete;
    EnhanceRequests &operator=(const EnhanceRequests &) = delete;

    // The slots of one request: the first candidate and those after it that fit.
    [[nodiscard]] static QList<PlaybackSlot> batchOf(const QList<PlaybackSlot> &candidates);

    [[nodiscard]] qint64 generation() const { return m_generation; }
    [[nodiscard]] bool isRunning(const QString &slotID) const { return m_tasks.contains(slotID); }
    [[nodiscard]] std::shared_ptr<Outcome> outcome(const QString &slotID) const;
    Started start(const QList<PlaybackSlot> &batch);
    // The batch's slots leave unless a later request has taken them.
    void finish(const QUuid &token, const QList<PlaybackSlot> &batch);
    void streamEnded(const QUuid &token) { m_streams.remove(token); }
    // A running request's text for the slot is not applied.
    void supersede(const QString &slotID);
    [[nodiscard]] bool takeSuperseded(const QString &slotID) { return m_superseded.remove(slotID); }
    void cancel();

    // The slot a reading starts at may be read from its own text at once.
    void offerFastPath(std::optional<QString> slotID) { m_fastPathSlotID = std::move(slotID); }
    [[nodiscard]] bool takeFastPath(const QString &slotID);

private:
    struct Task {
        CancellationSource source;
        std::shared_ptr<Outcome> result;
    };

    QHash<QString, Task> m_tasks;
    QHash<QUuid, CancellationSource> m_streams;
    QHash<QString, QUuid> m_taskTokens;
    QSet<QString> m_superseded;
    qint64 m_generation = 0;
    std::optional<QString> m_fastPathSlotID;
};

} // namespace oravel
