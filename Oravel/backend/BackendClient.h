#pragma once

#include "accounts/CloudProcessingPolicyState.h"
#include "backend/AcronymMemory.h"
#include "backend/BackendError.h"
#include "backend/BackendFailure.h"
#include "backend/CloudCapabilitySession.h"
#include "backend/CloudProcessingCapability.h"
#include "backend/CloudProviderQueue.h"
#include "backend/HttpResponse.h"
#include "backend/InterpretationStream.h"
#include "backend/SynthesisReply.h"
#include "import/ImagePipeline.h"
#include "model/PlaybackSlot.h"
#include "model/Voice.h"
#include "platform/async/CancellationToken.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace oravel {

// The program's only client of the backend: a small value holding the bearer
// token, the consent snapshot taken when it was made, and (shared by its
// copies) the capability cache and the acronym memory. A client never changes
// its token or snapshot; an account or consent change means a new client.
//
// Every call runs on the main thread (the network manager lives there) and
// takes a cancellation token standing for its task: a cancelled or stale
// call ends with `Cancelled`, never with a BackendError.
class BackendClient {
public:
    using BackendError = oravel::BackendError;
    using SynthesisResult = oravel::SynthesisResult;

    struct InterpretedSlot {
        QString id;
        QString spoken;
        bool fallback = false;
        friend bool operator==(const InterpretedSlot &, const InterpretedSlot &) = default;
    };

    // What the capability admission hands to a call.
    struct Admission {
        CloudProcessingCapability capability;
        QString identity;
        QUrl baseURL;
        CloudProcessingPolicy policy = CloudProcessingPolicy::unselected;
    };

    struct PreparedRequest {
        QNetworkRequest request;
        QByteArray body;
        Admission admission;
    };

    // Fixed durations, shortened by tests.
    struct Timing {
        std::chrono::milliseconds requestTimeout { 30000 };
        std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
    };

    using ChunkHandler = std::function<QCoro::Task<BackendResult<void>>(QList<InterpretedSlot>, QStringList)>;

    // The reply bodies read whole are cut off here ("v1/stream-tts" included).
    static constexpr qint64 maximumReplyBytes = 16777216;

    explicit BackendClient(std::optional<QString> authToken = std::nullopt);
    BackendClient(std::optional<QString> authToken, Timing timing);

    [[nodiscard]] const std::optional<QString> &authToken() const { return m_authToken; }
    [[nodiscard]] QNetworkAccessManager &streamSession() const;
    [[nodiscard]] CloudCapabilitySession &cloudCapabilities() const { return *m_cloudCapabilities; }
    [[nodiscard]] const CloudProcessingPolicyState::Snapshot &cloudPolicySnapshot() const
    {
        return m_cloudPolicySnapshot;
    }
    [[nodiscard]] AcronymMemory &acronymMemory() const { return *m_acronymMemory; }

    // Address, token, acronym epoch and consent revision, one per line.
    // Contains the token: never log it.
    [[nodiscard]] QString capabilityIdentity() const;
    // Address and token: never log it.
    [[nodiscard]] QString providerQueueKey() const;

    QCoro::Task<BackendResult<Admission>> capabilities(CancellationToken cancellation = {}) const;
    QCoro::Task<BackendResult<PreparedRequest>> post(
        QString path, QJsonObject body, CancellationToken cancellation = {}) const;
    BackendResult<void> checkBeforeSend(
        const Admission &admission, const CancellationToken &cancellation) const;
    QCoro::Task<BackendResult<void>> validateResponse(std::optional<HttpResponseHead> response,
        QByteArray body, QString identity, CancellationToken cancellation = {}) const;

    static std::expected<void, BackendError> checkHTTP(
        const std::optional<HttpResponseHead> &response, const QByteArray &body);
    static std::optional<QString> errorCode(const QByteArray &body);
    static QJsonObject slotJSON(const PlaybackSlot &slot, const std::optional<QString> &text = std::nullopt);

    QCoro::Task<BackendResult<SynthesisResult>> streamTTS(PlaybackSlot slot, std::optional<QString> text,
        Voice voice, bool interpreter, std::optional<QString> idempotencyKey, bool allowVoiceFallback,
        CancellationToken cancellation = {}) const;
    QCoro::Task<BackendResult<void>> interpretStream(QList<PlaybackSlot> slots, Voice voice,
        QString requestKey, ChunkHandler onChunk, CancellationToken cancellation = {}) const;
    QCoro::Task<BackendResult<QString>> interpretImage(ImagePipeline::PreparedImage image,
        std::optional<ImagePipeline::Context> context, Voice voice, QString slotID,
        CancellationToken cancellation = {}) const;

    // "interpret-v1:" and the hex SHA-256 of the request key, a zero byte and
    // the body written with sorted keys.
    static QString interpretationIdempotencyKey(const QString &requestKey, const QJsonObject &body);

private:
    [[nodiscard]] bool isStale(const QString &identity, const CancellationToken &cancellation) const;
    [[nodiscard]] QNetworkRequest request(const QUrl &baseURL, const QString &path) const;
    static QCoro::Task<CloudCapabilitySession::Result> fetchCapabilities(
        QNetworkRequest request, std::chrono::milliseconds timeout, CancellationToken cancellation);
    // The provider lease and the pre-send check; the lease is given back at
    // once when the check fails.
    QCoro::Task<BackendResult<ProviderLease>> admitForSending(
        const Admission &admission, CancellationToken cancellation) const;
    // The whole pipeline of a POST whose reply is read whole: admission,
    // request, lease, pre-send check, sending, response check.
    QCoro::Task<BackendResult<Bytes>> postWhole(
        QString path, QJsonObject body, CancellationToken cancellation) const;
    // One released chunk: dropped as stale when the reading, account or
    // consent moved; otherwise its acronyms are kept and it goes to the caller.
    QCoro::Task<BackendResult<void>> deliverChunk(InterpretationStream::Chunk chunk, qint64 epoch,
        QString identity, ChunkHandler onChunk, CancellationToken cancellation) const;
    QCoro::Task<BackendFailure> mappedStreamFailure(
        BackendFailure failure, PreparedRequest prepared, CancellationToken cancellation) const;

    std::optional<QString> m_authToken;
    Timing m_timing;
    std::shared_ptr<CloudCapabilitySession> m_cloudCapabilities;
    CloudProcessingPolicyState::Snapshot m_cloudPolicySnapshot;
    std::shared_ptr<AcronymMemory> m_acronymMemory;
};

} // namespace oravel
