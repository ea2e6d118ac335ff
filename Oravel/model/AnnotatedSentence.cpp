/*
 * Splits the raw text of one block into sentences that carry their slot, paragraph and transcript
 * styling. The text is first cut into image-slot pieces; each piece has its whitespace collapsed
 * and its inline markup resolved, and is then split into sentences that go to the sink in order.
 * The sink's count supplies heading ids and shows whether the block yielded anything.
 */
#include "model/AnnotatedSentence.h"

#include "model/ImageSlotPiece.h"
#include "model/SentenceSplitter.h"
#include "model/TranscriptLineReader.h"

namespace oravel::TextPipeline {

QString plainCharacters(const AttributedText &text)
{
    return text.characters;
}

void appendSentences(const QString &text, const std::optional<TranscriptBlock> &block, qint64 &paragraphIndex,
    QList<AnnotatedSentence> &sentences)
{
    AnnotatedSentenceList list(sentences);
    appendSentences(text, block, paragraphIndex, list);
}

void appendSentences(const QString &text, const std::optional<TranscriptBlock> &block, qint64 &paragraphIndex,
    AnnotatedSentenceSink &sentences)
{
    ++paragraphIndex;
    const bool heading = block && block->kind == TranscriptBlock::Kind::heading;
    // Taken once before the loop, so all sentences of a heading share one id: with 12 sentences
    // already in the sink it is "heading-12".
    const std::optional<QString> headingSlotID
        = heading ? std::optional(u"heading-"_qs + QString::number(sentences.count())) : std::nullopt;
    const qsizetype countBefore = sentences.count();
    bool paragraphStart = true;
    for (const ImageSlotPiece &piece : imageSlotPieces(text)) {
        const QString collapsed = collapseWhitespace(piece.text);
        const std::optional<AttributedText> attributed = TranscriptLineReader::attributedText(collapsed);
        // Sentence ranges are measured in this plain text, and the runs below are looked up with
        // the same offsets.
        const QString plain = attributed ? plainCharacters(*attributed) : collapsed;
        // Each sentence is a trimmed stretch of the plain text, in order, so
        // its range is where a literal search from the previous one finds it.
        for (const SentenceRange &range : sentenceRanges(plain)) {
            AnnotatedSentence sentence;
            sentence.text = plain.sliced(range.start, range.length);
            // An image piece keeps its own id even inside a heading.
            sentence.slotID = piece.slotID ? piece.slotID : headingSlotID;
            sentence.slotKind = piece.slotID ? SlotKind::imageAlt : SlotKind::sentence;
            sentence.paragraphIndex = paragraphIndex;
            sentence.isParagraphStart = paragraphStart;
            sentence.isHeading = heading;
            sentence.transcriptBlock = block;
            if (attributed)
                sentence.transcriptRuns = TranscriptLineReader::runs(*attributed, range.start, range.length);
            sentences.append(std::move(sentence));
            paragraphStart = false;
        }
    }
    // A block without sentences gives its number back, so paragraph numbers stay without gaps.
    if (sentences.count() == countBefore)
        --paragraphIndex;
}

} // namespace oravel::TextPipeline
