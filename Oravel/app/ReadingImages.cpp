/*
 * Settles a reading's open image slots in the background through a chain of coroutines. resolve()
 * picks the slots that need work and starts run(), which checks that the cloud can be used, tries
 * text recognition on the device and passes what is left to describeRemaining(). Settled texts
 * reach the host through apply(), which also closes the slot. The object may go away or the
 * reading be replaced during a wait, so the steps hold a QPointer to this and compare the task's
 * stamp with the host's before they act on a result.
 */
#include "app/ReadingImages.h"

#include "backend/ImageDownload.h"
#include "backend/NetworkSession.h"
#include "import/ImageClassification.h"
#include "model/ListeningSessionRules.h"
#include "platform/async/CancellableSleep.h"
#include "platform/network/NetworkReachability.h"
#include "playback/PlaybackContinuity.h"

namespace oravel {

namespace {

using ImagePipeline::Resolution;

// The slot the backend's image description answers for.
const QString describedSlotID = QStringLiteral("image-0");

// A capability failure as the start routing knows it, and whether the system voice may bridge it.
std::pair<ClientError, bool> routed(const BackendFailure &failure)
{
    // Worked out from the original failure, before it is reduced to a ClientError; the
    // cancellation branches below ignore it and return false, so a cancelled request does not
    // switch the voice.
    const bool continuable = PlaybackContinuity::shouldContinueWithSystemVoice(toPlaybackFailure(failure));
    if (isCancellation(failure))
        return { Cancelled {}, false };
    if (const auto *error = std::get_if<BackendError>(&failure))
        return { *error, continuable };
    if (const auto *transport = std::get_if<TransportError>(&failure);
        transport && transport->code == QNetworkReply::OperationCanceledError)
        return { Cancelled {}, false };
    // Other transport failures lose their detail here and count as a bad response, but keep the
    // verdict reached above.
    return { BackendError::of(BackendError::Kind::badResponse), continuable };
}

std::pair<ClientError, bool> routed(const ClientError &error)
{
    const auto *backend = std::get_if<BackendError>(&error);
    // Only a backend error can be bridged; any other alternative, such as Cancelled, gives false.
    return { error, backend && PlaybackContinuity::shouldContinueWithSystemVoice(PlaybackFailure(*backend)) };
}

} // namespace

ReadingImages::ReadingImages(Host &host, std::shared_ptr<NetworkReachability> reachability)
    : m_host(host)
    , m_reachability(std::move(reachability))
{
}

ReadingImages::~ReadingImages() = default;

void ReadingImages::resolve(
    const QString &readingID, const ImageSlots &images, std::function<void()> completion)
{
    ImageSlots open;
    for (const auto &image : images) {
        if (ImagePipeline::classify(image).kind == ImagePipeline::Classification::Kind::needsResolution)
            open.append(image);
    }
    // With nothing to settle the completion runs at once, before resolve() returns.
    if (open.isEmpty()) {
        if (completion)
            completion();
        return;
    }
    // The stamp is taken now, ahead of the coroutine's first wait, so a reading that replaces this
    // one in the meantime makes the task stale. The returned task is not kept; a QCoro coroutine
    // runs on without it.
    run({ readingID, open, std::move(completion), m_host.currentStamp() });
}

QCoro::Task<> ReadingImages::run(Task task)
{
    QPointer<ReadingImages> self(this);
    // Queued behind what the main thread is doing now.
    co_await sleepFor(std::chrono::milliseconds(0));
    // Once the object is gone the coroutine stops without calling the completion; a stale stamp,
    // by contrast, still leads to end().
    if (!self)
        co_return;
    // The task parameter lives in the coroutine's frame, so the reference stays valid across the
    // waits below.
    const auto end = [&task] {
        if (task.completion)
            task.completion();
    };
    if (!m_host.isCurrent(task.stamp)) {
        end();
        co_return;
    }
    const Step availability = co_await checkCloudAvailability(task);
    if (!self)
        co_return;
    if (availability == Step::ended) {
        end();
        co_return;
    }
    const ImageSlots remaining = co_await recogniseLocally(task);
    if (!self)
        co_return;
    if (!remaining.isEmpty() && m_host.isCurrent(task.stamp))
        co_await describeRemaining(task, remaining);
    if (self)
        end();
}

QCoro::Task<ReadingImages::Step> ReadingImages::checkCloudAvailability(Task task)
{
    // While the system voice reads, a cloud failure must not stop the recognition on the device,
    // so the check is passed over.
    if (m_host.systemVoiceReads())
        co_return Step::goOn;
    QPointer<ReadingImages> self(this);
    const bool offline = co_await currentlyOffline();
    if (!self)
        co_return Step::ended;
    // Being offline counts as bridgeable without asking PlaybackContinuity: the reading goes on
    // and its images still get their local recognition.
    if (offline)
        co_return routeAvailabilityFailure(
            { .error = BackendError::of(BackendError::Kind::cloudProcessingUnavailable), .bridgeable = true },
            task);
    auto client = co_await m_host.makeBackendClient();
    if (!self)
        co_return Step::ended;
    if (!client) {
        const auto [error, bridgeable] = routed(client.error());
        co_return routeAvailabilityFailure({ error, bridgeable }, task);
    }
    const auto admission = co_await client->capabilities();
    if (!self)
        co_return Step::ended;
    if (!admission) {
        const auto [error, bridgeable] = routed(admission.error());
        co_return routeAvailabilityFailure({ error, bridgeable }, task);
    }
    // Even a good answer ends the task when the reading changed during the wait.
    co_return m_host.isCurrent(task.stamp) ? Step::goOn : Step::ended;
}

ReadingImages::Step ReadingImages::routeAvailabilityFailure(
    const AvailabilityFailure &failure, const Task &task)
{
    // Checked first, so that a late failure of a replaced reading neither switches the voice nor
    // holds the new one.
    if (!m_host.isCurrent(task.stamp))
        return Step::ended;
    if (failure.bridgeable) {
        m_host.continueWithSystemVoice();
        // The task goes on despite the failure, because recognition on the device does not need
        // the cloud.
        return Step::goOn;
    }
    m_host.holdAfterImageFailure(task.readingID, failure.error);
    return Step::ended;
}

// The slots that carry no bytes, or whose recognised text is not good enough to read.
QCoro::Task<ReadingImages::ImageSlots> ReadingImages::recogniseLocally(Task task)
{
    QPointer<ReadingImages> self(this);
    // Keeps the slots in their order: if the first of three is recognised, the second has no bytes
    // and the third's text is rejected, the second and third are returned.
    ImageSlots remaining;
    for (const auto &slot : task.images) {
        // A stale task returns an empty list, which leaves run() nothing to describe.
        if (!m_host.isCurrent(task.stamp))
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
        // Asked again because recognition may have taken a while, and apply() does not check the
        // stamp itself.
        if (!m_host.isCurrent(task.stamp))
            co_return ImageSlots {};
        apply(Resolution::ocrText(*text), task.readingID, slot.id);
    }
    co_return remaining;
}

QCoro::Task<> ReadingImages::describeRemaining(Task task, ImageSlots remaining)
{
    QPointer<ReadingImages> self(this);
    // self must be tested first: m_host is reached through this, which may no longer exist after a
    // wait.
    const auto current = [&] { return self && m_host.isCurrent(task.stamp); };
    const bool offline = co_await currentlyOffline();
    if (!current())
        co_return;
    // These values hold for the whole pass. bytesForCloud() and describeOnMainThread() ask the
    // host again, so a switch made midway still stops further downloads and descriptions.
    const bool enhance = m_host.interpreterOn();
    const Voice voice = m_host.currentVoice();
    const bool allowCloud
        = enhance && !offline && !m_host.systemVoiceReads() && m_host.cloudProcessingAllowed();
    ImagePipeline::CloudDescriber describer;
    if (allowCloud) {
        auto client = co_await m_host.makeBackendClient();
        if (!self)
            co_return;
        // A client that cannot be made is not reported here; the describer stays empty and the
        // slots are resolved without it.
        if (client)
            describer = makeDescriber(std::move(*client), voice, task.stamp);
    }
    if (!current())
        co_return;
    const ImagePipeline::ResolutionEnvironment environment { .interpreterOn = enhance,
        .isOffline = offline,
        .preserveCloudFailure = !m_host.systemVoiceReads(),
        .cloudDescriber = describer };

    for (const auto &slot : remaining) {
        if (!current())
            co_return;
        const auto bytes = co_await bytesForCloud(slot, allowCloud);
        if (!current())
            co_return;
        auto outcome = co_await ImagePipeline::resolve(slot, bytes, environment);
        if (!current())
            co_return;
        // The reading moves to the system voice and the same slot is resolved once more, now with
        // the interpreter off, marked offline and without a describer, so the second outcome does
        // not wait on the cloud.
        if (outcome.kind == Resolution::Kind::retryableCloudFailure) {
            m_host.continueWithSystemVoice();
            outcome = co_await ImagePipeline::resolve(slot, bytes,
                { .interpreterOn = false,
                    .isOffline = true,
                    .preserveCloudFailure = false,
                    .cloudDescriber = {} });
            if (!current())
                co_return;
        }
        apply(outcome, task.readingID, slot.id);
    }
}

// The slot's own bytes, else a download of its address while the cloud may describe it;
// downloaded bytes stay with the open slots so that a retry does not fetch them again.
QCoro::Task<std::optional<QByteArray>> ReadingImages::bytesForCloud(
    ImagePipeline::ImageSlot slot, bool allowCloud)
{
    // The slot is a copy of its own, so moving the bytes out leaves the caller's slot intact for
    // the resolve() that follows.
    if (slot.imageData)
        co_return std::move(slot.imageData);
    if (!allowCloud || !m_host.interpreterOn() || m_host.systemVoiceReads() || !slot.src)
        co_return std::nullopt;
    QPointer<ReadingImages> self(this);
    // The caller checked the task's stamp just before, so the current one stands for the same
    // reading and can guard the download.
    const ReadingStamp stamp = m_host.currentStamp();
    const auto bytes = co_await fetchImageData(*slot.src);
    if (!self || !bytes || !m_host.isCurrent(stamp))
        co_return std::nullopt;
    // Looked up by id only after the download, since the open slots may have been replaced or
    // settled meanwhile; if the slot is gone, the bytes are still returned.
    const auto entry = std::ranges::find_if(
        m_openSlots, [&slot](const ImagePipeline::ImageSlot &s) { return s.id == slot.id; });
    if (entry != m_openSlots.end())
        entry->imageData = *bytes;
    co_return bytes;
}

ImagePipeline::CloudDescriber ReadingImages::makeDescriber(
    BackendClient client, Voice voice, const ReadingStamp &stamp)
{
    // The describer owns its client, voice and stamp but holds only a QPointer to this, so it can
    // tell when the object is gone.
    return [self = QPointer<ReadingImages>(this), client = std::move(client), voice = std::move(voice),
               stamp](ImagePipeline::PreparedImage image) {
        return describeOnMainThread(self, client, voice, stamp, std::move(image));
    };
}

QCoro::Task<std::optional<QString>> ReadingImages::describeOnMainThread(QPointer<ReadingImages> self,
    BackendClient client, Voice voice, ReadingStamp stamp, ImagePipeline::PreparedImage image)
{
    // Asked when an image is about to be sent, not when the describer was made, because the
    // settings may have changed between two slots.
    if (!self || !self->m_host.isCurrent(stamp) || !self->m_host.interpreterOn()
        || self->m_host.systemVoiceReads())
        co_return std::nullopt;
    // Nothing after this wait touches self, so it is not tested again.
    const auto description = co_await client.interpretImage(image, std::nullopt, voice, describedSlotID);
    if (!description)
        co_return std::nullopt;
    const QString text = *description;
    co_return text;
}

QCoro::Task<bool> ReadingImages::currentlyOffline()
{
    // Created at the first question and kept for later ones.
    if (!m_reachability)
        m_reachability = std::make_shared<SystemNetworkReachability>();
    co_return probeOffline(*m_reachability);
}

QCoro::Task<std::optional<QByteArray>> ReadingImages::fetchImageData(QString src)
{
    co_return co_await ImageDownload::fetch(sharedNetworkSession(), src);
}

void ReadingImages::apply(const Resolution &outcome, const QString &readingID, const QString &slotID)
{
    // Any other outcome leaves the slot open, with whatever bytes it has, for a later try.
    if (outcome.kind != Resolution::Kind::ocrText && outcome.kind != Resolution::Kind::cloudSummary)
        return;
    const bool generated = outcome.kind == Resolution::Kind::cloudSummary;
    // Closed before the text is looked at: a result of nothing but blanks settles the slot too,
    // only without a write.
    m_openSlots.removeIf([&slotID](const ImagePipeline::ImageSlot &slot) { return slot.id == slotID; });
    const QString text = outcome.text.trimmed();
    if (!text.isEmpty())
        m_host.writeImageText(readingID, slotID, text, generated);
}

bool ReadingImages::writeDescription(
    ListeningSession &reading, const QString &slotID, const QString &text, bool generated)
{
    const auto found = soleImageSentence(reading, slotID);
    // A sentence that already has audio keeps its text, so that words and sound stay in step.
    if (!found || reading.sentences.at(*found).audioFileName)
        return false;
    // For an image at index 4, a resume position at index 5, or at 4 with 1.5 seconds played,
    // refuses the text; index 3, or 4 with an offset of 0, lets it in.
    if (reading.resumeSentenceIndex > *found
        || (reading.resumeSentenceIndex == *found && reading.resumeOffsetSeconds != 0))
        return false;
    replaceImageText(reading, *found, slotID, text, generated);
    return true;
}

} // namespace oravel
