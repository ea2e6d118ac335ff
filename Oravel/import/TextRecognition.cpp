/*
 * Reads the text of an image and judges whether that text is good enough to use. The bytes are
 * decoded at a reduced size and recognised, empty lines are dropped, and the rest are put into
 * reading order and condensed into one result with mean confidence, text coverage and pixel size.
 * The coroutine form runs the blocking form on a pool thread. The acceptance check works on a
 * finished result alone, so it can be applied apart from recognition.
 */
#include "import/TextRecognition.h"

#include "import/ImageMetadata.h"
#include "import/TextCharacters.h"
#include "platform/image/ImageDecoder.h"
#include "platform/ocr/TextRecognizer.h"

#include <QCoroFuture>
#include <QtConcurrent>
#include <algorithm>
#include <numeric>

namespace oravel::ImagePipeline {

namespace {

constexpr double sameRowDistance = 0.01;

// An unknown or non-positive pixel size passes, since no density can be computed from it.
bool passesDensity(const OCRResult &result, qsizetype characters)
{
    if (!result.pixelWidth || !result.pixelHeight || *result.pixelWidth <= 0 || *result.pixelHeight <= 0)
        return true;
    const double megapixels = double(*result.pixelWidth) * double(*result.pixelHeight) / 1'000'000.0;
    // Only texts under 160 characters can fail. On a 4000 by 3000 image, 12 megapixels, 159
    // characters give 13.25 per megapixel and fail; on one megapixel 40 characters pass.
    return !(megapixels > 0 && characters <= 159 && double(characters) / megapixels < 25);
}

} // namespace

void sortIntoReadingOrder(QList<OCRLine> &lines)
{
    QList<qsizetype> order(lines.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorting by the exact height first keeps the comparison a valid ordering; a tolerance inside
    // the comparator would not be transitive. Rows are cut from the sorted indices afterwards.
    std::ranges::stable_sort(order, std::ranges::greater {}, [&](qsizetype i) { return lines[i].midY; });
    QList<OCRLine> sorted;
    sorted.reserve(lines.size());
    for (qsizetype start = 0; start < order.size();) {
        qsizetype end = start + 1;
        // Each line is compared with its neighbour, not with the row's first line: heights 0.520,
        // 0.512 and 0.504 make one row although its ends lie 0.016 apart.
        while (end < order.size() && lines[order[end - 1]].midY - lines[order[end]].midY <= sameRowDistance)
            ++end;
        // Within a row: left to right, and the order given where lines start at the same x.
        std::sort(order.begin() + start, order.begin() + end, [&](qsizetype a, qsizetype b) {
            return std::pair(lines[a].minX, a) < std::pair(lines[b].minX, b);
        });
        for (qsizetype i = start; i < end; ++i)
            sorted.append(lines[order[i]]);
        start = end;
    }
    lines = std::move(sorted);
}

std::optional<OCRResult> recognizeTextNow(const QByteArray &bytes)
{
    const auto image = ImageDecoder::decode(bytes, recognitionMaximumSide);
    if (!image)
        return std::nullopt;
    const auto recognized = TextRecognizer::recognize(*image);
    if (!recognized)
        return std::nullopt;
    QList<OCRLine> lines;
    for (const RecognizedLine &found : *recognized) {
        const QString text = found.text.trimmed();
        if (text.isEmpty())
            continue;
        lines.append({ text, found.confidence, found.box.center().y(), found.box.left(),
            found.box.width() * found.box.height() });
    }
    if (lines.isEmpty())
        return std::nullopt;
    sortIntoReadingOrder(lines);
    OCRResult result;
    double confidence = 0;
    double coverage = 0;
    for (const OCRLine &line : lines) {
        result.lines.append(line.line);
        confidence += line.confidence;
        coverage += line.area;
    }
    // At least one line is left here, so the divisor is never zero.
    result.meanConfidence = confidence / double(lines.size());
    // Overlapping boxes are counted twice, so the sum can exceed the whole image.
    result.textCoverage = std::min(coverage, 1.0);
    // The size comes from the encoded bytes, because the decoded image may have been scaled down
    // and would distort the density.
    if (const auto size = imagePixelSize(bytes)) {
        result.pixelWidth = size->first;
        result.pixelHeight = size->second;
    }
    return result;
}

QCoro::Task<std::optional<OCRResult>> recognizeText(QByteArray bytes)
{
    // Named, not a temporary inside co_await: g++ 12 destroys such temporaries twice.
    QFuture<std::optional<OCRResult>> work = QtConcurrent::run([bytes] { return recognizeTextNow(bytes); });
    co_return co_await work;
}

bool acceptOCR(const OCRResult &result)
{
    qsizetype characters = 0;
    for (const QString &line : result.lines)
        characters += textCharacters(line).size();
    const auto count = result.lines.size();
    if (characters < 40 || result.meanConfidence < minimumOCRConfidence)
        return false;
    QString visible = result.lines.join(QString());
    visible.removeIf([](QChar c) { return c.isSpace(); });
    if (visible.isEmpty())
        return false;
    // Letters must make up at least half of the characters once spaces are gone, which turns away
    // results made mostly of digits or symbols.
    const QList<TextCharacter> chars = textCharacters(visible);
    const auto letters = std::ranges::count_if(chars, [](const TextCharacter &c) { return c.letter; });
    if (double(letters) / double(chars.size()) < 0.5)
        return false;
    if (!passesDensity(result, characters))
        return false;
    // Short texts need both lines and coverage: 50 characters on four lines pass at 0.015, while
    // 100 characters on three lines need 0.03.
    return characters >= 160 || (count >= 4 && result.textCoverage >= 0.015)
        || (count >= 3 && characters >= 80 && result.textCoverage >= 0.03);
}

} // namespace oravel::ImagePipeline
