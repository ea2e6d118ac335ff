#include "import/ImagePlacement.h"

#include "import/ImageClassification.h"
#include "import/TextCharacters.h"
#include "model/ImageSlotMarker.h"
#include "model/TextPipeline.h"
#include "model/UnicodeText.h"

#include <QRegularExpression>

namespace oravel::TextPipeline {

namespace {

constexpr char16_t placeholderStart = u'\uE000';
constexpr char16_t placeholderEnd = u'\uE001';
const QString placeholderKeyword = QStringLiteral("ORVIMG");

// Context windows start this large and grow until they hold a whole paragraph.
constexpr qsizetype initialWindow = 512;

// The length of the placeholder that starts at `at`, or 0.
qsizetype placeholderLength(QStringView text, qsizetype at)
{
    if (at >= text.size() || text[at] != placeholderStart
        || !text.sliced(at + 1).startsWith(placeholderKeyword))
        return 0;
    qsizetype end = at + 1 + placeholderKeyword.size();
    const qsizetype digits = end;
    while (end < text.size() && text[end].isDigit() && text[end].unicode() < 128)
        ++end;
    if (end == digits || end >= text.size() || text[end] != placeholderEnd)
        return 0;
    return end + 1 - at;
}

// Every placeholder of `text` replaced by what `replacement(index)` gives.
template <typename Replacement> QString replacePlaceholders(QStringView text, Replacement replacement)
{
    QString out;
    out.reserve(text.size());
    qsizetype cursor = 0;
    for (qsizetype at = text.indexOf(QChar(placeholderStart)); at >= 0;
         at = text.indexOf(QChar(placeholderStart), at + 1)) {
        const qsizetype length = placeholderLength(text, at);
        if (!length)
            continue;
        const qsizetype digits = at + 1 + placeholderKeyword.size();
        out += text.sliced(cursor, at - cursor);
        out += replacement(text.sliced(digits, at + length - 1 - digits).toLongLong());
        cursor = at + length;
        at = cursor - 1;
    }
    out += text.sliced(cursor);
    return out;
}

// Every placeholder read as one space.
QString withPlaceholdersAsSpaces(QStringView text)
{
    return replacePlaceholders(text, [](qsizetype) { return QStringLiteral(" "); });
}

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// Positions in `text` where a line that holds nothing but spaces and tabs begins; such a
// line ends a paragraph, so a text cut there keeps its paragraphs whole.
QList<qsizetype> blankLineStarts(QStringView text)
{
    QList<qsizetype> starts;
    qsizetype lineStart = 0;
    bool blank = true;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isLineBreak(text[i])) {
            if (blank && i < text.size())
                starts.append(lineStart);
            lineStart = i + 1;
            blank = true;
        } else if (!UnicodeText::isSpaceOrTab(text[i].unicode())) {
            blank = false;
        }
    }
    return starts;
}

std::optional<QString> cutContext(const QString &sentence)
{
    const QString trimmed = sentence.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QList<ImagePipeline::TextCharacter> chars = ImagePipeline::textCharacters(trimmed);
    if (chars.size() <= contextSentenceLimit)
        return trimmed;
    QString cut;
    for (qsizetype i = 0; i < contextSentenceLimit; ++i)
        cut += chars[i].text;
    return cut;
}

// The last sentence of reference[0, end), read from the smallest run of whole paragraphs
// before `end` that has one.
std::optional<QString> sentenceBefore(const QString &reference, qsizetype end)
{
    for (qsizetype window = initialWindow;; window *= 4) {
        const qsizetype start = std::max<qsizetype>(0, end - window);
        const QString text = withPlaceholdersAsSpaces(QStringView(reference).sliced(start, end - start));
        QList<qsizetype> cuts = blankLineStarts(text);
        if (start == 0)
            cuts.prepend(0);
        for (qsizetype i = cuts.size() - 1; i >= 0; --i) {
            const QStringList sentences = contextSentences(text.mid(cuts[i]));
            if (!sentences.isEmpty())
                return cutContext(sentences.last());
        }
        if (start == 0)
            return std::nullopt;
    }
}

std::optional<QString> sentenceAfter(const QString &reference, qsizetype begin)
{
    for (qsizetype window = initialWindow;; window *= 4) {
        const qsizetype end = std::min(reference.size(), begin + window);
        const QString text = withPlaceholdersAsSpaces(QStringView(reference).sliced(begin, end - begin));
        QList<qsizetype> cuts = blankLineStarts(text);
        if (end == reference.size())
            cuts.append(text.size());
        for (const qsizetype cut : cuts) {
            const QStringList sentences = contextSentences(text.left(cut));
            if (!sentences.isEmpty())
                return cutContext(sentences.first());
        }
        if (end == reference.size())
            return std::nullopt;
    }
}

struct Placement {
    QString replacement; // what stands in the text in place of the image
    bool kept = false; // whether its slot joins the result
};

Placement placementOf(const PendingImage &image)
{
    const ImagePipeline::Classification result = ImagePipeline::classify(image.slot);
    const QString withCaption = image.figcaption ? QStringLiteral("\n\n") + *image.figcaption : QString();
    switch (result.kind) {
    case ImagePipeline::Classification::Kind::discarded:
        return { image.figcaption.value_or(QString()), false };
    case ImagePipeline::Classification::Kind::validAlt:
        // A caption that is the spoken text already is not read twice.
        return { imageSlotMarker(image.slot.id, result.spoken)
                + (result.source == ImagePipeline::AltSource::figcaption ? QString() : withCaption),
            true };
    case ImagePipeline::Classification::Kind::needsResolution:
        return { imageSlotMarker(image.slot.id, uncaptionedImageText) + withCaption, true };
    }
    return {};
}

} // namespace

bool isImageMarkCharacter(QChar c)
{
    return c.unicode() >= 0xE000 && c.unicode() <= 0xE004;
}

QString removeImageMarkCharacters(QString text)
{
    text.removeIf(isImageMarkCharacter);
    return text;
}

QString imagePlaceholder(qsizetype index)
{
    return QChar(placeholderStart) + placeholderKeyword + QString::number(index) + QChar(placeholderEnd);
}

QString imageSlotMarker(const QString &id, const QString &text)
{
    static const QRegularExpression blankLines(QStringLiteral("\\n[ \\t]*\\n+"));
    QString cleaned = text;
    cleaned.replace(QChar(ImageSlotMarker::start) + QString(ImageSlotMarker::keyword), QStringLiteral(" "));
    for (char16_t c : { ImageSlotMarker::idEnd, ImageSlotMarker::end, ImageSlotMarker::start,
             ImageSlotMarker::idEnd, ImageSlotMarker::end })
        cleaned.replace(QChar(c), QChar(u' '));
    cleaned.replace(blankLines, QStringLiteral("\n"));
    return QChar(ImageSlotMarker::start) + QString(ImageSlotMarker::keyword) + id
        + QChar(ImageSlotMarker::idEnd) + cleaned + QChar(ImageSlotMarker::end);
}

QStringList contextSentences(const QString &text)
{
    QStringList sentences;
    for (const AnnotatedSentence &sentence : annotate(text))
        sentences.append(sentence.text);
    return sentences;
}

ConvertedText placeImages(const QString &text, QList<PendingImage> pending)
{
    if (pending.isEmpty())
        return { text, {} };
    ConvertedText result;
    QList<QString> replacements(pending.size());
    // Placeholders stand in the text in index order, each at most once, so each search
    // goes on from the one before.
    qsizetype searchFrom = 0;
    for (qsizetype i = 0; i < pending.size(); ++i) {
        PendingImage &image = pending[i];
        const QString placeholder = imagePlaceholder(i);
        const qsizetype at = text.indexOf(placeholder, searchFrom);
        if (at >= 0) {
            searchFrom = at + placeholder.size();
            image.slot.context.sentenceBefore = sentenceBefore(text, at);
            image.slot.context.sentenceAfter = sentenceAfter(text, at + placeholder.size());
        }
        Placement placement = placementOf(image);
        replacements[i] = std::move(placement.replacement);
        if (placement.kept)
            result.imageSlots.append(image.slot);
    }
    result.text = replacePlaceholders(text, [&](qsizetype index) {
        return index >= 0 && index < replacements.size() ? replacements[index] : imagePlaceholder(index);
    });
    return result;
}

} // namespace oravel::TextPipeline
