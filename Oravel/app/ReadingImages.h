#pragma once

#include "app/ClientError.h"
#include "app/ReadingStamp.h"
#include "backend/BackendClient.h"
#include "import/ImageResolution.h"
#include "import/ImageSlot.h"
#include "model/ListeningSession.h"
#include "model/Voice.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace oravel {

class NetworkReachability;

// The open image slots of the reading being played and their resolution: text
// recognised on the device, else a cloud description, worked out one slot at a
// time while the reading plays and handed to the central state as each is
// known; the offline check; the system voice when the cloud fails in a way it
// can bridge. Main thread only.
class ReadingImages : public QObject {
    Q_OBJECT

public:
    using ImageSlots = QList<ImagePipeline::ImageSlot>;

    // What the resolution asks of the central state.
    class Host {
    public:
        // Same request, same account.
        [[nodiscard]] virtual bool isCurrent(const ReadingStamp &stamp) const = 0;
        [[nodiscard]] virtual ReadingStamp currentStamp() const = 0;
        [[nodiscard]] virtual bool interpreterOn() const = 0;
        // The system voice reads instead of the cloud.
        [[nodiscard]] virtual bool systemVoiceReads() const = 0;
        [[nodiscard]] virtual Voice currentVoice() const = 0;
        // The stored cloud-processing choice lets images go to the cloud.
        [[nodiscard]] virtual bool cloudProcessingAllowed() = 0;
        virtual QCoro::Task<std::expected<BackendClient, ClientError>> makeBackendClient() = 0;
        // The reading goes on with the system voice; its open images wait for a retry.
        virtual void continueWithSystemVoice() = 0;
        // A failure the system voice cannot bridge holds the reading behind its sentence or gate.
        virtual void holdAfterImageFailure(const QString &readingID, const ClientError &error) = 0;
        // A slot's settled text goes into whichever copy holds the reading.
        virtual void writeImageText(
            const QString &readingID, const QString &slotID, const QString &text, bool generated)
            = 0;

    protected:
        ~Host() = default;
    };

    // No reachability: the system's network information.
    ReadingImages(Host &host, std::shared_ptr<NetworkReachability> reachability);
    ~ReadingImages() override;

    // The current reading's slots not settled yet; downloaded bytes stay with them.
    [[nodiscard]] const ImageSlots &openSlots() const { return m_openSlots; }
    void setOpenSlots(const ImageSlots &slots) { m_openSlots = slots; }

    // Settles the slots that need it, one at a time, for the current stamp; the
    // completion runs once the work ends or goes stale.
    void resolve(const QString &readingID, const ImageSlots &images, std::function<void()> completion);
    // True when the network path is known to be unusable; "online" when nothing is known.
    QCoro::Task<bool> currentlyOffline();
    // The bytes of an image's web address, or nothing; never fails.
    static QCoro::Task<std::optional<QByteArray>> fetchImageData(QString src);
    // A text outcome settles the slot; a non-empty one is written into the reading.
    void apply(const ImagePipeline::Resolution &outcome, const QString &readingID, const QString &slotID);
    // False when the image sentence is not unique, has audio or playback has reached it.
    static bool writeDescription(
        ListeningSession &reading, const QString &slotID, const QString &text, bool generated);

private:
    struct Task {
        QString readingID;
        ImageSlots images;
        std::function<void()> completion;
        ReadingStamp stamp;
    };
    // A failure of the availability check, and whether the system voice may bridge it.
    struct AvailabilityFailure {
        ClientError error;
        bool bridgeable = false;
    };
    enum class Step { goOn, ended };

    QCoro::Task<> run(Task task);
    QCoro::Task<Step> checkCloudAvailability(Task task);
    Step routeAvailabilityFailure(const AvailabilityFailure &failure, const Task &task);
    QCoro::Task<ImageSlots> recogniseLocally(Task task);
    QCoro::Task<> describeRemaining(Task task, ImageSlots remaining);
    QCoro::Task<std::optional<QByteArray>> bytesForCloud(ImagePipeline::ImageSlot slot, bool allowCloud);
    [[nodiscard]] ImagePipeline::CloudDescriber makeDescriber(
        BackendClient client, Voice voice, const ReadingStamp &stamp);
    static QCoro::Task<std::optional<QString>> describeOnMainThread(QPointer<ReadingImages> self,
        BackendClient client, Voice voice, ReadingStamp stamp, ImagePipeline::PreparedImage image);

    Host &m_host;
    std::shared_ptr<NetworkReachability> m_reachability;
    ImageSlots m_openSlots;
};

} // namespace oravel
