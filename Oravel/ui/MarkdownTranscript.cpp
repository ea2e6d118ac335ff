/*
 * Cuts a reading into display blocks and strips the line prefixes for display. A Cutter first maps
 * sentences to their playback slots, then walks the sentences once; each step picks a block kind
 * from the sentence at hand and counts how many following sentences join it. Slot kinds are tried
 * first, then image and fence prefixes, then stored structure, and last the Markdown line
 * prefixes. The text helpers at the end serve both the cutting and the view, so the prefixes they
 * accept and the ones displayText removes have to stay in step.
 */
#include "ui/MarkdownTranscript.h"

#include "model/ListeningSessionRules.h"

#include <QHash>

namespace oravel {

namespace {

const QString fence = QStringLiteral("```");

using Kind = MarkdownTranscript::BlockKind;
using Block = MarkdownTranscript::Block;

// The tab needs its own test because it is a control character, not a space separator. Line feeds
// are control characters too, so they fail both tests and are kept.
bool isSpaceNotBreak(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

bool isSlotBlockKind(SlotKind kind)
{
    return kind == SlotKind::table || kind == SlotKind::code || kind == SlotKind::imageAlt;
}

Block storedStructureBlock(const TranscriptBlock &block)
{
    switch (block.kind) {
    case TranscriptBlock::Kind::heading:
        return { .kind = Kind::heading, .level = block.level };
    case TranscriptBlock::Kind::numbered:
        return { .kind = Kind::numbered, .marker = block.marker };
    case TranscriptBlock::Kind::bullet:
        return { .kind = Kind::bullet };
    case TranscriptBlock::Kind::quote:
        return { .kind = Kind::quote };
    }
    // Reached only by a kind outside the four above; the default block is a plain paragraph.
    return {};
}

// Expects trimmed text, so a lone "-" or "#" has lost its following space and stays a paragraph.
// The isHeading flag is asked only after all prefixes fail, and gives level 2 because no hashes
// are there to count.
Block linePrefixBlock(const Sentence &sentence, const QString &trimmed)
{
    if (const auto level = MarkdownTranscript::headingLevel(trimmed))
        return { .kind = Kind::heading, .level = *level };
    if (trimmed.startsWith(QLatin1Char('>')))
        return { .kind = Kind::quote };
    for (const auto prefix : { u"- ", u"* ", u"+ ", u"\u2022 " }) {
        if (trimmed.startsWith(QStringView(prefix)))
            return { .kind = Kind::bullet };
    }
    if (auto marker = MarkdownTranscript::numberedMarker(trimmed))
        return { .kind = Kind::numbered, .marker = std::move(*marker) };
    if (sentence.isHeading.value_or(false))
        return { .kind = Kind::heading, .level = 2 };
    return { .kind = Kind::paragraph };
}

// Walks a reading's sentences, one block at a time.
class Cutter {
public:
    // Keeps a reference to the session's sentences, so the session has to outlive the Cutter.
    explicit Cutter(const ListeningSession &session)
        : m_sentences(session.sentences)
        , m_slots(effectiveSlots(session))
    {
        for (qsizetype i = 0; i < m_slots.size(); ++i) {
            // The slot's indices are matched against sentence ids in mappedSlot, not against list
            // positions. If two slots name the same sentence, the later one replaces the earlier.
            for (const qint64 index : m_slots[i].sentenceIndices)
                m_slotOf.insert(index, i);
        }
    }

    QList<Block> run()
    {
        QList<Block> out;
        out.reserve(m_sentences.size());
        // The loop advances by the block's own count, so every path in blockAt has to return at
        // least 1 or it would never end. With counts 1, 3 and 1 the blocks start at 0, 1 and 4.
        for (qsizetype p = 0; p < m_sentences.size();) {
            Block block = blockAt(p);
            block.id = m_sentences[p].id;
            block.first = p;
            p += block.count;
            out.append(std::move(block));
        }
        return out;
    }

private:
    [[nodiscard]] const PlaybackSlot *mappedSlot(const Sentence &sentence) const
    {
        const auto found = m_slotOf.constFind(sentence.id);
        return found == m_slotOf.cend() ? nullptr : &m_slots[*found];
    }

    // The sentence's own slot id wins over the mapped slot, in the same order blockAt uses for the
    // kind.
    [[nodiscard]] std::optional<QString> groupKey(const Sentence &sentence) const
    {
        if (sentence.slotID)
            return sentence.slotID;
        if (const PlaybackSlot *slot = mappedSlot(sentence))
            return slot->id;
        return std::nullopt;
    }

    [[nodiscard]] Block blockAt(qsizetype p) const
    {
        const Sentence &s = m_sentences[p];
        const PlaybackSlot *slot = mappedSlot(s);
        const SlotKind slotKind = s.slotKind ? *s.slotKind : slot ? slot->kind : SlotKind::sentence;
        // Comes before any look at the text, so a table or code sentence that starts with "- " or
        // "#" is not taken for a list item or heading.
        if (isSlotBlockKind(slotKind))
            return slotBlock(p, slotKind);
        const QString trimmed = s.text.trimmed();
        if (trimmed.toLower().startsWith(QLatin1String("image:")))
            return { .kind = Kind::callout, .calloutKind = SlotKind::imageAlt };
        if (trimmed.startsWith(fence))
            return fencedBlock(p, trimmed);
        if (!s.transcriptBlock)
            return linePrefixBlock(s, trimmed);
        Block block = storedStructureBlock(*s.transcriptBlock);
        // Both the paragraph and the stored block must match, so two bullets in different
        // paragraphs stay separate blocks.
        block.count = joinedCount(p, [&s](const Sentence &next) {
            return next.paragraphIndex == s.paragraphIndex && next.transcriptBlock == s.transcriptBlock;
        });
        return block;
    }

    [[nodiscard]] Block slotBlock(qsizetype p, SlotKind slotKind) const
    {
        const Sentence &s = m_sentences[p];
        // Code is shown verbatim only while nothing was generated for it; explained code becomes a
        // callout. The first sentence decides for the whole block.
        const bool verbatim = slotKind == SlotKind::code && !MarkdownTranscript::generatedText(s);
        Block block = verbatim ? Block { .kind = Kind::code }
                               : Block { .kind = Kind::callout, .calloutKind = slotKind };
        // Without a key there is nothing to group by, and the block keeps its default count of 1.
        if (const auto key = groupKey(s))
            block.count
                = joinedCount(p, [this, &key](const Sentence &next) { return groupKey(next) == key; });
        return block;
    }

    [[nodiscard]] Block fencedBlock(qsizetype p, const QString &trimmed) const
    {
        Block block { .kind = Kind::code };
        // Opening and closing fence in one sentence split it into three parts, as with "```x```",
        // so the block ends right here. A lone opening fence gives two.
        if (trimmed.split(fence).size() > 2)
            return block;
        qsizetype end = p + 1;
        while (end < m_sentences.size() && !trimmedOfSpaces(m_sentences[end].text).startsWith(fence))
            ++end;
        // The closing fence belongs to the block: opened at 2 and closed at 5, it counts 6 - 2 =
        // 4. Without a closing fence end equals the size, and the minimum stops the block at the
        // last sentence.
        block.count = std::min(end + 1, m_sentences.size()) - p;
        return block;
    }

    template <class Joins> [[nodiscard]] qsizetype joinedCount(qsizetype p, Joins joins) const
    {
        qsizetype end = p + 1;
        while (end < m_sentences.size() && joins(m_sentences[end]))
            ++end;
        return end - p;
    }

    const QList<Sentence> &m_sentences;
    const QList<PlaybackSlot> m_slots;
    QHash<qint64, qsizetype> m_slotOf;
};

} // namespace

QString trimmedOfSpaces(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceNotBreak(text[begin]))
        ++begin;
    while (end > begin && isSpaceNotBreak(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

QList<Block> MarkdownTranscript::blocks(const ListeningSession &session)
{
    return Cutter(session).run();
}

std::optional<qint64> MarkdownTranscript::headingLevel(QStringView text)
{
    qsizetype hashes = 0;
    while (hashes < text.size() && text[hashes] == QLatin1Char('#'))
        ++hashes;
    // The size test comes before text[hashes], which would otherwise read past the end for a text
    // of hashes only. "#### x" passes with 4 and is capped to level 3 below.
    if (hashes < 1 || hashes > 6 || hashes >= text.size() || text[hashes] != QLatin1Char(' '))
        return std::nullopt;
    return std::min<qint64>(hashes, 3);
}

std::optional<QString> MarkdownTranscript::numberedMarker(QStringView text)
{
    qsizetype digits = 0;
    while (digits < text.size() && text[digits].isNumber())
        ++digits;
    // The limit keeps a year at the start of a sentence, as in "1999. ", from becoming a list
    // number.
    if (digits < 1 || digits > 3)
        return std::nullopt;
    const QStringView rest = text.sliced(digits);
    if (!rest.startsWith(u". ") && !rest.startsWith(u") "))
        return std::nullopt;
    return text.first(digits).toString() + QLatin1Char('.');
}

std::optional<QString> MarkdownTranscript::generatedText(const Sentence &sentence)
{
    if (!sentence.spokenText)
        return std::nullopt;
    QString spoken = sentence.spokenText->trimmed();
    // Blank spoken text, or text equal to the sentence, counts as not rewritten.
    if (spoken.isEmpty() || spoken == sentence.text)
        return std::nullopt;
    return spoken;
}

QString MarkdownTranscript::displayText(const Sentence &sentence, BlockKind kind)
{
    const QString trimmed = sentence.text.trimmed();
    switch (kind) {
    case BlockKind::numbered: {
        const qsizetype space = trimmed.indexOf(QLatin1Char(' '));
        // Cuts after the first space, so "12) Add salt" gives "Add salt"; a text without a space
        // is kept whole.
        return space < 0 ? trimmed : trimmed.sliced(space + 1);
    }
    case BlockKind::bullet:
        // Each bullet prefix that linePrefixBlock accepts is two characters long, so a longer one
        // would need a change here.
        return trimmed.mid(2);
    case BlockKind::quote:
        return trimmedOfSpaces(trimmed.mid(1));
    case BlockKind::heading: {
        qsizetype hashes = 0;
        while (hashes < trimmed.size() && trimmed[hashes] == QLatin1Char('#'))
            ++hashes;
        return trimmedOfSpaces(trimmed.sliced(hashes));
    }
    case BlockKind::paragraph:
    case BlockKind::code:
    case BlockKind::callout:
        break;
    }
    // These kinds have no prefix to remove and return the untrimmed text, which keeps the
    // indentation of code.
    return sentence.text;
}

} // namespace oravel
