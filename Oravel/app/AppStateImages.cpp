// Image resolution of a reading: recognised text or a cloud description for each
// open image slot, worked out while the reading plays and written into it as it
// is known; the offline check; the system-voice switch when the cloud fails.
#include "accounts/CloudProcessingPolicy.h"
#include "app/AppState.h"
#include "app/GuardedReadingStore.h"
#include "backend/ImageDownload.h"
#include "backend/NetworkSession.h"
#include "import/ImageClassification.h"
#include "model/ListeningSessionRules.h"
#include "model/LocalStore.h"
#include "platform/network/NetworkReachability.h"
#include "playback/PlaybackClock.h"
#include "playback/PlaybackContinuity.h"

#include <QPointer>

namespace oravel {

namespace {

using ImagePipeline::Resolution;

// The slot the backend's image description answers for.
const QString describedSlotID = QStringLiteral("image-0");

// A capability failure as the start routing knows it, and whether the system voice may bridge it.
std::pair<AppState::ClientError, bool> routed(const BackendFailure &failure)
{
    const bool continuable = PlaybackContinuity::shouldContinueWithSystemVoice(toPlaybackFailure(failure));
    if (isCancellation(failure))
        return { Cancelled {}, false };
    if (const auto *error = std::get_if<BackendError>(&failure))
        return { *error, continuable };
    if (const auto *transport = std::get_if<TransportError>(&failure);
        transport && transport->code == QNetworkReply::OperationCanceledError)
        return { Cancelled {}, false };
    return { BackendError::of(BackendError::Kind::badResponse), continuable };
}

std::pair<AppState::ClientError, bool> routed(const AppState::ClientError &error)
{
    const auto *backend = std::get_if<BackendError>(&error);
    return { error, backend && PlaybackContinuity::shouldContinueWithSystemVoice(PlaybackFailure(*backend)) };
}

QCoro::Task<std::optional<QString>> describeOnMainThread(QPointer<AppState> state, BackendClient client,
    Voice voice, ReadingStamp stamp, ImagePipeline::PreparedImage image)
{
    if (!state || state->readingRequest() != stamp.request || state->epoch().generation != stamp.generation
        || !state->interpreterOn() || state->fallbackActive())
        co_return std::nullopt;
    const auto description = co_await client.interpretImage(image, std::nullopt, voice, describedSlotID);
    if (!description)
        co_return std::nullopt;
    const QString text = *description;
    co_return text;
}

} // namespace

void AppState::resolveReadingImages(
    const QString &readingID, const ImageSlots &images, std::function<void()> completion)
{
    ImageSlots open;
    for (const auto &image : images) {
        if (ImagePipeline::classify(image).kind == ImagePipeline::Classification::Kind::needsResolution)
            open.append(image);
    }
    if (open.isEmpty()) {
        if (completion)
            completion();
        return;
    }
    runImageResolution({ readingID, open, std::move(completion), stampFor(m_readingRequest) });
}

QCoro::Task<> AppState::runImageResolution(ImageTask task)
{
    QPointer<AppState> self(this);
    co_await nextMainThreadTurn();
    if (!self)
        co_return;
    const auto end = [&task] {
        if (task.completion)
            task.completion();
    };
    if (!isCurrent(task.stamp)) {
        end();
        co_return;
    }
    const TaskStep availability = co_await checkCloudAvailability(task);
    if (!self)
        co_return;
    if (availability == TaskStep::ended) {
        end();
        co_return;
    }
    const ImageSlots remaining = co_await recogniseLocally(task);
    if (!self)
        co_return;
    if (!remaining.isEmpty() && isCurrent(task.stamp))
        co_await describeRemaining(task, remaining);
    if (self)
        end();
}

QCoro::Task<AppState::TaskStep> AppState::checkCloudAvailability(ImageTask task)
{
    if (m_fallbackActive)
        co_return TaskStep::goOn;
    QPointer<AppState> self(this);
    const bool offline = co_await currentlyOffline();
    if (!self)
        co_return TaskStep::ended;
    if (offline)
        co_return routeAvailabilityFailure(
            BackendError::of(BackendError::Kind::cloudProcessingUnavailable), true, task);
    auto client = co_await makeBackendClient();
    if (!self)
        co_return TaskStep::ended;
    if (!client) {
        const auto [error, continuable] = routed(client.error());
        co_return routeAvailabilityFailure(error, continuable, task);
    }
    const auto admission = co_await client->capabilities();
    if (!self)
        co_return TaskStep::ended;
    if (!admission) {
        const auto [error, continuable] = routed(admission.error());
        co_return routeAvailabilityFailure(error, continuable, task);
    }
    co_return isCurrent(task.stamp) ? TaskStep::goOn : TaskStep::ended;
}

AppState::TaskStep AppState::routeAvailabilityFailure(
    const ClientError &error, bool continuable, const ImageTask &task)
{
    if (!isCurrent(task.stamp))
        return TaskStep::ended;
    if (continuable) {
        enterImageFallback();
        return TaskStep::goOn;
    }
    const QString sentence = errorSentence(error);
    holdForCloudRecovery(task.readingID, sentence.isEmpty() ? std::nullopt : std::optional(sentence));
    routeStartError(error, m_pendingCloudSession);
    return TaskStep::ended;
}

void AppState::enterImageFallback()
{
    if (m_pendingCloudImages.isEmpty())
        m_pendingCloudImages = m_currentCloudImageSlots;
    enterServiceContinuityFallback();
}

// The slots that carry no bytes, or whose recognised text is not good enough to read.
QCoro::Task<AppState::ImageSlots> AppState::recogniseLocally(ImageTask task)
{
    QPointer<AppState> self(this);
    ImageSlots remaining;
    for (const auto &slot : task.images) {
        if (!isCurrent(task.stamp))
            co_return ImageSlots {};
        if (!slot.imageData) {
            remaining.append(slot);
            continue;
        }
        const auto text = co_await ImagePipeline::acceptedText(*slot.imageData);
        if (!self)
            co_return ImageSlots {};
        if (!text) {
            remaining.append(slot);
            continue;
        }
        if (!isCurrent(task.stamp))
            co_return ImageSlots {};
        applyImageResolution(Resolution::ocrText(*text), task.readingID, slot.id);
    }
    co_return remaining;
}

QCoro::Task<> AppState::describeRemaining(ImageTask task, ImageSlots remaining)
{
    QPointer<AppState> self(this);
    const auto current = [&] { return self && isCurrent(task.stamp); };
    const bool offline = co_await currentlyOffline();
    if (!current())
        co_return;
    const bool enhance = m_interpreterOn;
    const Voice voice = m_voice;
    const bool allowCloud
        = enhance && !offline && !m_fallbackActive && allowsCloud(storedCloudProcessingPolicy());
    ImagePipeline::CloudDescriber describer;
    if (allowCloud) {
        auto client = co_await makeBackendClient();
        if (!self)
            co_return;
        if (client)
            describer = makeDescriber(std::move(*client), voice, task);
    }
    if (!current())
        co_return;
    const ImagePipeline::ResolutionEnvironment environment { enhance, offline, !m_fallbackActive, describer };

    for (const auto &slot : remaining) {
        if (!current())
            co_return;
        const auto bytes = co_await bytesForCloud(slot, allowCloud);
        if (!current())
            co_return;
        auto outcome = co_await ImagePipeline::resolve(slot, bytes, environment);
        if (!current())
            co_return;
        if (outcome.kind == Resolution::Kind::retryableCloudFailure) {
            enterImageFallback();
            outcome = co_await ImagePipeline::resolve(slot, bytes, { false, true, false, {} });
            if (!current())
                co_return;
        }
        applyImageResolution(outcome, task.readingID, slot.id);
    }
}

// The slot's own bytes, else a download of its address while the cloud may describe it;
// downloaded bytes stay with the reading's slots so that a retry does not fetch them again.
QCoro::Task<std::optional<QByteArray>> AppState::bytesForCloud(ImagePipeline::ImageSlot slot, bool allowCloud)
{
    if (slot.imageData)
        co_return std::move(slot.imageData);
    if (!allowCloud || !m_interpreterOn || m_fallbackActive || !slot.src)
        co_return std::nullopt;
    QPointer<AppState> self(this);
    const ReadingStamp stamp = stampFor(m_readingRequest);
    const auto bytes = co_await fetchImageData(*slot.src);
    if (!self || !bytes || !isCurrent(stamp))
        co_return std::nullopt;
    const auto entry = std::ranges::find_if(
        m_currentCloudImageSlots, [&slot](const ImagePipeline::ImageSlot &s) { return s.id == slot.id; });
    if (entry != m_currentCloudImageSlots.end())
        entry->imageData = *bytes;
    co_return bytes;
}

ImagePipeline::CloudDescriber AppState::makeDescriber(
    BackendClient client, Voice voice, const ImageTask &task)
{
    return [self = QPointer<AppState>(this), client = std::move(client), voice = std::move(voice),
               stamp = task.stamp](ImagePipeline::PreparedImage image) {
        return describeOnMainThread(self, client, voice, stamp, std::move(image));
    };
}

QCoro::Task<bool> AppState::currentlyOffline()
{
    if (!m_environment.reachability)
        m_environment.reachability = std::make_shared<SystemNetworkReachability>();
    co_return probeOffline(*m_environment.reachability);
}

QCoro::Task<std::optional<QByteArray>> AppState::fetchImageData(QString src)
{
    co_return co_await ImageDownload::fetch(sharedNetworkSession(), src);
}

void AppState::applyImageResolution(
    const Resolution &outcome, const QString &readingID, const QString &slotID)
{
    if (outcome.kind != Resolution::Kind::ocrText && outcome.kind != Resolution::Kind::cloudSummary)
        return;
    const bool generated = outcome.kind == Resolution::Kind::cloudSummary;
    m_currentCloudImageSlots.removeIf(
        [&slotID](const ImagePipeline::ImageSlot &slot) { return slot.id == slotID; });
    const QString text = outcome.text.trimmed();
    if (text.isEmpty())
        return;
    if (const auto applied = m_player->applyImageDescription(readingID, slotID, text, generated)) {
        if (*applied)
            reloadSessions();
        return;
    }
    if (m_pendingSessionAfterGate && m_pendingSessionAfterGate->id == readingID) {
        ListeningSession held = *m_pendingSessionAfterGate;
        if (writeImageDescription(held, slotID, text, generated)) {
            m_pendingSessionAfterGate = held;
            m_readingStore->save(held);
            reloadSessions();
        }
        return;
    }
    auto stored = storedReading(readingID);
    if (stored && writeImageDescription(*stored, slotID, text, generated)) {
        m_readingStore->save(*stored);
        reloadSessions();
    }
}

bool AppState::writeImageDescription(
    ListeningSession &reading, const QString &slotID, const QString &text, bool generated)
{
    const auto found = soleImageSentence(reading, slotID);
    if (!found || reading.sentences.at(*found).audioFileName)
        return false;
    if (reading.resumeSentenceIndex > *found
        || (reading.resumeSentenceIndex == *found && reading.resumeOffsetSeconds != 0))
        return false;
    replaceImageText(reading, *found, slotID, text, generated);
    return true;
}

} // namespace oravel
