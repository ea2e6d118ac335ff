#pragma once

#include "backend/BackendFailure.h"
#include "backend/HttpResponse.h"
#include "platform/async/CancellationToken.h"

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace oravel {

// The state of one read of a streamed interpretation reply: a start frame,
// one slot frame per requested slot in order, a done frame (or an error
// frame), each checked strictly before its slot reaches the caller.
class InterpretationStream {
public:
    using Failure = InterpretationStreamFailure;

    struct Slot {
        QString id;
        QString spoken;
        bool fallback = false;
        friend bool operator==(const Slot &, const Slot &) = default;
    };

    struct Processor {
        QString status;
        std::optional<QString> provider;
        std::optional<QString> reason;
        friend bool operator==(const Processor &, const Processor &) = default;
    };

    struct Chunk {
        Slot slot;
        QStringList newlyExpanded;
        std::optional<Processor> processor;
        friend bool operator==(const Chunk &, const Chunk &) = default;
    };

    using ChunkCallback = std::function<QCoro::Task<BackendResult<void>>(Chunk)>;

    // Empty and not started; make() gives a usable state.
    InterpretationStream() = default;

    static constexpr qsizetype maximumErrorBodyBytes = 65536;
    static constexpr qsizetype maximumSpokenLength = 12000;
    static constexpr qsizetype maximumAcronymLength = 50;

    // Fails with invalidStream when the ids are empty or repeat one.
    static std::expected<InterpretationStream, Failure> make(
        QStringList expectedIDs, const QStringList &knownAcronyms, bool drainRequired);

    // Reads a whole reply. `response` is none when the reply was not HTTP.
    static QCoro::Task<BackendResult<InterpretationStream>> read(std::optional<HttpResponseHead> response,
        ByteStream &body, QStringList expectedIDs, QStringList knownAcronyms, bool drainRequired,
        ChunkCallback onChunk, CancellationToken token = {});

    // Advances by one record; returns the chunk to hand over now, if any.
    std::expected<std::optional<Chunk>, Failure> consume(const QByteArray &record);

    [[nodiscard]] const QStringList &expectedIDs() const { return m_expectedIDs; }
    [[nodiscard]] bool started() const { return m_started; }
    [[nodiscard]] bool done() const { return m_done; }
    [[nodiscard]] bool drainRequired() const { return m_drainRequired; }
    [[nodiscard]] const QList<Chunk> &chunks() const { return m_chunks; }
    [[nodiscard]] const QStringList &expanded() const { return m_expanded; }
    [[nodiscard]] const std::optional<Processor> &processor() const { return m_processor; }

private:
    struct Frame;

    static std::optional<Frame> decodeFrame(const QByteArray &record);
    QCoro::Task<BackendResult<void>> deliver(
        const QByteArray &record, std::optional<Chunk> &held, const ChunkCallback &onChunk);

    std::expected<std::optional<Chunk>, Failure> consumeStart(const Frame &frame);
    std::expected<std::optional<Chunk>, Failure> consumeSlot(const Frame &frame);
    std::expected<std::optional<Chunk>, Failure> consumeDone(const Frame &frame);
    bool acceptProcessor(const std::optional<Processor> &reported);
    bool acceptAcronyms(const QStringList &newlyExpanded);
    static bool checkEnvironment(const Frame &frame);

    QStringList m_expectedIDs;
    bool m_started = false;
    bool m_done = false;
    bool m_drainRequired = false;
    QList<Chunk> m_chunks;
    QStringList m_expanded;
    QSet<QString> m_seenAcronyms;
    std::optional<Processor> m_processor;
};

} // namespace oravel
