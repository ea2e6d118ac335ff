/*
 * Turns an image slot and its bytes into a final resolution. resolve goes through the sources in
 * order and stops at the first that answers: the local classification, then text recognition, then
 * a cloud description if the environment allows one. The cloud step receives the JPEG that prepare
 * builds on a worker thread, not the original bytes. Recognized and described text both pass
 * through boundedImageText before they are used.
 */
#include "import/ImageResolution.h"

#include "import/ImageClassification.h"
#include "import/ImagePlacement.h"
#include "import/TextRecognition.h"
#include "platform/image/ImageDecoder.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QImageWriter>
#include <QPainter>
#include <QtConcurrent>
#include <algorithm>

namespace oravel::ImagePipeline {

namespace {

QImage flattenedOnWhite(const QImage &image)
{
    // JPEG has no transparency, so see-through areas are painted over white before encoding.
    if (!image.hasAlphaChannel())
        return image;
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, image);
    painter.end();
    return opaque;
}

std::optional<QByteArray> encodedJpeg(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(preparedJpegQuality);
    if (!writer.write(image) || data.isEmpty())
        return std::nullopt;
    return data;
}

// The parameters are values because the coroutine can outlive its caller's variables while
// suspended; the lambda copies them again for the worker thread.
QCoro::Task<std::optional<PreparedImage>> prepareInBackground(QByteArray bytes, Context context)
{
    // Named, not a temporary inside co_await: g++ 12 destroys such temporaries twice.
    QFuture<std::optional<PreparedImage>> work
        = QtConcurrent::run([bytes, context] { return prepare(bytes, context, maximumPreparedSide); });
    co_return co_await work;
}

QCoro::Task<Resolution> describe(QByteArray bytes, Context context, ResolutionEnvironment environment)
{
    if (!environment.cloudDescriber)
        co_return Resolution::skippedCue();
    const auto prepared = co_await prepareInBackground(bytes, context);
    if (!prepared)
        co_return Resolution::skippedCue();
    const auto description = co_await environment.cloudDescriber(*prepared);
    // Only a describer that returns nothing can become a retryable failure; failed preparation or
    // blank text gives the skipped cue whatever preserveCloudFailure says.
    if (!description) {
        co_return environment.preserveCloudFailure ? Resolution::retryableCloudFailure()
                                                   : Resolution::skippedCue();
    }
    // The first trim keeps outer whitespace from using up the length limit, the second removes
    // what the cut or the removed marks leave at the ends.
    const QString text = boundedImageText(description->trimmed()).trimmed();
    if (text.isEmpty())
        co_return Resolution::skippedCue();
    co_return Resolution::cloudSummary(spokenLabel(text));
}

} // namespace

QString boundedImageText(const QString &text)
{
    // Marks go first so that they do not count towards the limit.
    QString cleaned = TextPipeline::removeImageMarkCharacters(text);
    if (cleaned.size() <= maximumImageTextLength)
        return cleaned;
    qsizetype length = maximumImageTextLength;
    // A high surrogate in the last kept place would lose its other half to the cut, so it is
    // dropped and the result is one unit shorter.
    if (cleaned.at(length - 1).isHighSurrogate())
        --length;
    cleaned.truncate(length);
    return cleaned;
}

QCoro::Task<std::optional<QString>> acceptedText(QByteArray bytes)
{
    const auto recognized = co_await recognizeText(bytes);
    if (!recognized || !acceptOCR(*recognized))
        co_return std::nullopt;
    const QString text = boundedImageText(recognized->lines.join(QLatin1Char('\n')));
    if (text.trimmed().isEmpty())
        co_return std::nullopt;
    co_return text;
}

std::optional<PreparedImage> prepare(const QByteArray &bytes, const Context &context, int maximumPixelSize)
{
    const int side = std::clamp(maximumPixelSize, minimumPreparedSide, maximumPreparedSide);
    const auto image = ImageDecoder::decode(bytes, side);
    if (!image)
        return std::nullopt;
    const QImage opaque = flattenedOnWhite(*image);
    const auto jpeg = encodedJpeg(opaque);
    if (!jpeg)
        return std::nullopt;
    // The size reported is that of the encoded image, after any scaling by the decoder.
    return PreparedImage { *jpeg, QStringLiteral("image/jpeg"), opaque.width(), opaque.height(), context };
}

QCoro::Task<Resolution> resolve(
    ImageSlot slot, std::optional<QByteArray> bytes, ResolutionEnvironment environment)
{
    const Classification classification = classify(slot);
    if (classification.kind == Classification::Kind::discarded)
        co_return Resolution::discarded(classification.reason);
    if (classification.kind == Classification::Kind::validAlt)
        co_return Resolution::altText(classification.spoken);

    // Bytes passed in take precedence even when empty; the slot's own data is used when none were
    // passed.
    const QByteArray data = bytes ? *bytes : slot.imageData.value_or(QByteArray());
    if (data.isEmpty())
        co_return Resolution::skippedCue();
    if (const auto text = co_await acceptedText(data))
        co_return Resolution::ocrText(*text);
    // These settings hold back the cloud step alone, since recognition has already run by now.
    if (!environment.interpreterOn || environment.isOffline)
        co_return Resolution::skippedCue();
    co_return co_await describe(data, slot.context, std::move(environment));
}

} // namespace oravel::ImagePipeline
