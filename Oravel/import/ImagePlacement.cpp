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

// Calls visit(at, length, index) for every placeholder of `text`, in text order.
template <typename Visit> void forEachPlaceholder(QStringView text, Visit visit)
{
    for (qsizetype at = text.indexOf(QChar(placeholderStart)); at >= 0;
         at = text.indexOf(QChar(placeholderStart), at + 1)) {
        const qsizetype length = placeholderLength(text, at);
        if (!length)
            continue;
        const qsizetype digits = at + 1 + placeholderKeyword.size();
        visit(at, length, text.sliced(digits, at + length - 1 - digits).toLongLong());
        at += length - 1;
    }
}

// Every placeholder of `text` replaced by what `replacement(index)` gives.
template <typename Replacement> QString replacePlaceholders(QStringView text, Replacement replacement)
{
    QString out;
    out.reserve(text.size());
    qsizetype cursor = 0;
    forEachPlaceholder(text, [&](qsizetype at, qsizetype length, qsizetype index) {
        out += text.sliced(cursor, at - cursor);
        out += replacement(index);
        cursor = at + length;
    });
    out += text.sliced(cursor);
    return out;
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

// The reference text read with every placeholder as one space and cut into paragraphs
// at the lines that hold nothing but spaces and tabs. Each paragraph's sentences are
// found once, when first asked for, and the nearest paragraph with a sentence is
// remembered on the way, so the context of every image costs one pass over the text
// however many images stand in a row.
class ContextFinder {
public:
    explicit ContextFinder(QStringView reference);

    // The last sentence before the placeholder that starts at `at` in the reference.
    [[nodiscard]] std::optional<QString> sentenceBefore(qsizetype at);
    // The first sentence after the placeholder that ends at `end` in the reference.
    [[nodiscard]] std::optional<QString> sentenceAfter(qsizetype end);

private:
    static constexpr qsizetype unknown = -2;
    static constexpr qsizetype none = -1;

    struct Paragraph {
        qsizetype start = 0; // in the cleaned text
        bool read = false;
        std::optional<QString> first = std::nullopt;
        std::optional<QString> last = std::nullopt;
        // The nearest paragraph at or before (after) this one that has a sentence.
        qsizetype bearingBefore = unknown;
        qsizetype bearingAfter = unknown;
    };

    [[nodiscard]] qsizetype cleanedPosition(qsizetype referencePosition) const;
    [[nodiscard]] qsizetype paragraphAt(qsizetype cleanedPosition) const;
    [[nodiscard]] qsizetype paragraphEnd(qsizetype index) const;
    Paragraph &read(qsizetype index);
    qsizetype nearestWithSentences(qsizetype from, qsizetype step, qsizetype Paragraph::*memo);

    QString m_cleaned;
    QList<qsizetype> m_placeholderStarts; // in the reference
    QList<qsizetype> m_shrinkAfter; // characters removed up to the end of each placeholder
    QList<Paragraph> m_paragraphs;
};

ContextFinder::ContextFinder(QStringView reference)
{
    m_cleaned.reserve(reference.size());
    qsizetype cursor = 0;
    qsizetype shrink = 0;
    forEachPlaceholder(reference, [&](qsizetype at, qsizetype length, qsizetype) {
        m_cleaned += reference.sliced(cursor, at - cursor);
        m_cleaned += u' ';
        shrink += length - 1;
        m_placeholderStarts.append(at);
        m_shrinkAfter.append(shrink);
        cursor = at + length;
    });
    m_cleaned += reference.sliced(cursor);
    QList<qsizetype> starts = blankLineStarts(m_cleaned);
    if (starts.isEmpty() || starts.first() != 0)
        starts.prepend(0);
    m_paragraphs.reserve(starts.size());
    for (const qsizetype start : starts)
        m_paragraphs.append(Paragraph { .start = start });
}

qsizetype ContextFinder::cleanedPosition(qsizetype referencePosition) const
{
    const auto before
        = std::lower_bound(m_placeholderStarts.cbegin(), m_placeholderStarts.cend(), referencePosition);
    const qsizetype count = before - m_placeholderStarts.cbegin();
    return referencePosition - (count > 0 ? m_shrinkAfter[count - 1] : 0);
}

qsizetype ContextFinder::paragraphAt(qsizetype cleanedPosition) const
{
    const auto after = std::upper_bound(m_paragraphs.cbegin(), m_paragraphs.cend(), cleanedPosition,
        [](qsizetype position, const Paragraph &paragraph) { return position < paragraph.start; });
    return (after - m_paragraphs.cbegin()) - 1;
}

qsizetype ContextFinder::paragraphEnd(qsizetype index) const
{
    return index + 1 < m_paragraphs.size() ? m_paragraphs[index + 1].start : m_cleaned.size();
}

ContextFinder::Paragraph &ContextFinder::read(qsizetype index)
{
    Paragraph &paragraph = m_paragraphs[index];
    if (!paragraph.read) {
        const QStringList sentences
            = contextSentences(m_cleaned.sliced(paragraph.start, paragraphEnd(index) - paragraph.start));
        paragraph.read = true;
        if (!sentences.isEmpty()) {
            paragraph.first = sentences.first();
            paragraph.last = sentences.last();
        }
    }
    return paragraph;
}

qsizetype ContextFinder::nearestWithSentences(qsizetype from, qsizetype step, qsizetype Paragraph::*memo)
{
    QList<qsizetype> visited;
    qsizetype found = none;
    for (qsizetype index = from; index >= 0 && index < m_paragraphs.size(); index += step) {
        if (m_paragraphs[index].*memo != unknown) {
            found = m_paragraphs[index].*memo;
            break;
        }
        visited.append(index);
        if (read(index).first) {
            found = index;
            break;
        }
    }
    for (const qsizetype index : visited)
        m_paragraphs[index].*memo = found;
    return found;
}

std::optional<QString> ContextFinder::sentenceBefore(qsizetype at)
{
    const qsizetype end = cleanedPosition(at);
    const qsizetype index = paragraphAt(end);
    const qsizetype start = m_paragraphs[index].start;
    if (end > start) {
        const QStringList sentences = contextSentences(m_cleaned.sliced(start, end - start));
        if (!sentences.isEmpty())
            return cutContext(sentences.last());
    }
    const qsizetype found = nearestWithSentences(index - 1, -1, &Paragraph::bearingBefore);
    return found == none ? std::nullopt : cutContext(*m_paragraphs[found].last);
}

std::optional<QString> ContextFinder::sentenceAfter(qsizetype end)
{
    const qsizetype begin = cleanedPosition(end);
    const qsizetype index = paragraphAt(begin);
    const qsizetype stop = paragraphEnd(index);
    if (stop > begin) {
        const QStringList sentences = contextSentences(m_cleaned.sliced(begin, stop - begin));
        if (!sentences.isEmpty())
            return cutContext(sentences.first());
    }
    const qsizetype found = nearestWithSentences(index + 1, 1, &Paragraph::bearingAfter);
    return found == none ? std::nullopt : cutContext(*m_paragraphs[found].first);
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
    ContextFinder context(text);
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
            image.slot.context.sentenceBefore = context.sentenceBefore(at);
            image.slot.context.sentenceAfter = context.sentenceAfter(at + placeholder.size());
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
