#pragma once

#include "import/ImagePipeline.h"
#include "import/ImageSlot.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

// What a reading says for one image: settled locally when it can be (classification,
// then text recognised on the device), otherwise described by the cloud when the
// caller allows it, else a short cue.
namespace oravel::ImagePipeline {

struct Resolution {
    enum class Kind { discarded, altText, ocrText, cloudSummary, skippedCue, retryableCloudFailure };

    Kind kind = Kind::skippedCue;
    DiscardReason reason = DiscardReason::explicitEmptyAlt; // discarded
    // altText and cloudSummary: the spoken label; ocrText: the lines joined by line feeds.
    QString text;

    static Resolution discarded(DiscardReason reason) { return { Kind::discarded, reason, {} }; }
    static Resolution altText(QString spoken) { return { Kind::altText, {}, std::move(spoken) }; }
    static Resolution ocrText(QString text) { return { Kind::ocrText, {}, std::move(text) }; }
    static Resolution cloudSummary(QString spoken) { return { Kind::cloudSummary, {}, std::move(spoken) }; }
    static Resolution skippedCue() { return {}; }
    static Resolution retryableCloudFailure() { return { Kind::retryableCloudFailure, {}, {} }; }

    friend bool operator==(const Resolution &, const Resolution &) = default;
};

// Describes a prepared image; nothing when the description failed.
using CloudDescriber = std::function<QCoro::Task<std::optional<QString>>(PreparedImage)>;

struct ResolutionEnvironment {
    bool interpreterOn = false;
    bool isOffline = true;
    // A failed description comes back as retryableCloudFailure instead of skippedCue.
    bool preserveCloudFailure = false;
    CloudDescriber cloudDescriber;
};

// The longer side of an image sent for a description is clamped to this range.
inline constexpr int minimumPreparedSide = 768;
inline constexpr int maximumPreparedSide = 1024;
inline constexpr int preparedJpegQuality = 75;
// Recognised text and descriptions come from outside; longer ones are cut here.
inline constexpr qsizetype maximumImageTextLength = 2000;

// Recognition and preparation run on worker threads; the describer is awaited here.
// `bytes`, when given, are used instead of the slot's own image data. Never fails.
QCoro::Task<Resolution> resolve(
    ImageSlot slot, std::optional<QByteArray> bytes, ResolutionEnvironment environment);

// The recognised lines joined by line feeds, when they pass the acceptance test,
// made safe as boundedImageText does. Recognition runs on a worker thread.
QCoro::Task<std::optional<QString>> acceptedText(QByteArray bytes);

// A JPEG of the image, its longer side at most the clamped maximum, transparency on white;
// nothing for bytes that are no image of an accepted format. Blocking; safe on any thread.
[[nodiscard]] std::optional<PreparedImage> prepare(
    const QByteArray &bytes, const Context &context, int maximumPixelSize);

// Outside text made safe to speak and show: no image-mark characters, at most
// maximumImageTextLength characters, never ending in half a surrogate pair.
[[nodiscard]] QString boundedImageText(const QString &text);

} // namespace oravel::ImagePipeline
