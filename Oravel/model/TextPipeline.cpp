/*
 * Turns prepared text into a reading: annotate walks the text line by line, collects plain lines
 * into a pending paragraph, and flushes that paragraph before a blank line, heading, list item or
 * quote takes effect. flushParagraph sends prose and tables in text order to an
 * AnnotatedSentenceSink. makeSession passes ReadingNumbering as that sink, which gives out indices
 * and segments, so no annotated list is held beside the session's sentences. A table gets its
 * segment one sentence late, so finish must follow annotate before the segments are read. Slots
 * come last because their context needs the complete sentence list.
 */
#include "model/TextPipeline.h"

#include "model/ListeningSessionRules.h"
#include "model/TranscriptLineReader.h"
#include "model/UnicodeText.h"

#include <QDateTime>
#include <QStringTokenizer>
#include <QUuid>

namespace oravel::TextPipeline {

using UnicodeText::isAsciiSpaceOrTab;
using UnicodeText::trimSpacesAndTabs;

namespace {

constexpr QLatin1StringView captionKeyword { "TableCaption:" };
constexpr qsizetype maxHeadingSpaces = 3;
constexpr qsizetype maxHeadingLevel = 6;

// A parsed heading: the level is 1 to 6, and the text is neither empty nor padded with spaces or
// tabs.
struct HeadingLine {
    qint64 level = 0;
    QString text;
};

// A Markdown heading line: up to three spaces, one to six "#", at least one
// space or tab, the text, and an optional closing "#" run after a space or
// tab. Read by hand so that long runs of spaces cost one pass; a line break
// may only end the line.
std::optional<HeadingLine> headingLine(QStringView line)
{
    qsizetype end = line.size();
    if (line.endsWith(u"\r\n"))
        end -= 2;
    else if (end > 0 && UnicodeText::isLineTerminator(line[end - 1]))
        end -= 1;
    const QStringView body = line.first(end);

    qsizetype p = 0;
    while (p < body.size() && body[p] == u' ')
        ++p;
    if (p > maxHeadingSpaces)
        return std::nullopt;
    const qsizetype hashesStart = p;
    while (p < body.size() && body[p] == u'#')
        ++p;
    const qsizetype level = p - hashesStart;
    // Seven "#" give level 7 and fail here, as does "#word", where no space or tab follows the
    // run.
    if (level < 1 || level > maxHeadingLevel || p >= body.size() || !isAsciiSpaceOrTab(body[p]))
        return std::nullopt;
    const QStringView rest = body.sliced(p);
    if (rest.size() < 2)
        return std::nullopt;
    for (QChar c : rest) {
        if (UnicodeText::isLineTerminator(c))
            return std::nullopt;
    }
    qsizetype textStart = 0;
    while (textStart < rest.size() && isAsciiSpaceOrTab(rest[textStart]))
        ++textStart;
    // Stopping on blank text also bounds the loop below: rest[textStart] is now known to be a
    // character of the text, so stepping back from the end halts there at the latest.
    if (textStart == rest.size())
        return std::nullopt;
    qsizetype textEnd = rest.size();
    while (isAsciiSpaceOrTab(rest[textEnd - 1]))
        --textEnd;
    // A closing "#" run counts only after a space or tab and after the text.
    qsizetype hashRun = textEnd;
    // In "# Title ##" the run follows a space and is dropped with it, leaving "Title". In "# C#"
    // it touches the text and stays. In "# ##" the run reaches textStart, so "##" is itself the
    // text.
    while (hashRun > textStart && rest[hashRun - 1] == u'#')
        --hashRun;
    if (hashRun < textEnd && hashRun > textStart && isAsciiSpaceOrTab(rest[hashRun - 1])) {
        textEnd = hashRun - 1;
        while (isAsciiSpaceOrTab(rest[textEnd - 1]))
            --textEnd;
    }
    const QStringView text = trimSpacesAndTabs(rest.sliced(textStart, textEnd - textStart));
    if (text.isEmpty())
        return std::nullopt;
    return HeadingLine { level, text.toString() };
}

// QChar::isSpace also covers line feeds and Unicode spaces such as the no-break space, so a
// stretch made only of these counts as holding no text.
bool holdsText(QStringView text)
{
    for (QChar c : text) {
        if (!c.isSpace())
            return true;
    }
    return false;
}

// Lines [from, to) joined by line feeds; a single line is shared, not copied.
QString joinedLines(const QStringList &lines, qsizetype from, qsizetype to)
{
    // An empty range, as when a table ends the paragraph, joins to an empty string.
    return to - from == 1 ? lines[from] : lines.sliced(from, to - from).join(u'\n');
}

void appendProse(const QStringList &lines, qsizetype from, qsizetype to, qint64 &paragraphIndex,
    AnnotatedSentenceSink &sentences)
{
    const QString prose = joinedLines(lines, from, to);
    if (holdsText(prose))
        appendSentences(prose, std::nullopt, paragraphIndex, sentences);
}

// "TableCaption: Sales" gives "Sales". A line with the keyword alone gives an empty caption rather
// than nullopt, so flushParagraph still takes it as the caption line.
std::optional<QString> tableCaption(const QString &firstLine)
{
    if (!trimSpacesAndTabs(firstLine).startsWith(captionKeyword))
        return std::nullopt;
    QString caption = firstLine;
    caption.remove(captionKeyword);
    return trimSpacesAndTabs(caption).toString();
}

using Tables = QHash<qsizetype, TableDetection::Table>;

// The text of a neighbouring sentence as context for a table. There is none past either end of the
// list, nor where the neighbour is a table, whose sentence text is only its label.
std::optional<QString> textUnlessTable(
    const QList<Sentence> &sentences, const Tables &tables, qsizetype index)
{
    if (index < 0 || index >= sentences.size() || tables.contains(index))
        return std::nullopt;
    return sentences[index].text;
}

// Numbers the sentences of a new reading into segments as annotate gives
// them. A table waits for the sentence after it: that text is part of the
// table's own, whose length counts towards the segment.
class ReadingNumbering final : public AnnotatedSentenceSink {
public:
    explicit ReadingNumbering(QList<Sentence> &sentences)
        : m_sentences(sentences)
    {
    }

    [[nodiscard]] qsizetype count() const override { return m_sentences.size(); }

    void append(AnnotatedSentence annotated) override
    {
        // The waiting table must be finished before the new sentence is appended, since
        // finishTable takes the last sentence to be the table, and before the text is moved away
        // below. Two tables in a row give each other no context.
        if (m_waitingTable)
            finishTable(annotated.table ? std::nullopt : std::optional(annotated.text));
        const qsizetype index = m_sentences.size();
        Sentence s;
        s.id = index;
        s.text = std::move(annotated.text);
        s.slotID = std::move(annotated.slotID);
        s.slotKind = annotated.slotKind;
        s.paragraphIndex = annotated.paragraphIndex;
        s.isParagraphStart = annotated.isParagraphStart;
        s.isHeading = annotated.isHeading;
        s.transcriptBlock = std::move(annotated.transcriptBlock);
        s.transcriptRuns = std::move(annotated.transcriptRuns);
        m_sentences.append(std::move(s));
        if (annotated.table) {
            // Stored under the sentence's index, which is how storedSlots finds the table again.
            TableDetection::Table &table = m_tables[index] = std::move(*annotated.table);
            table.sentenceBefore = textUnlessTable(m_sentences, m_tables, index - 1);
            m_waitingTable = true;
            // Leaves the table without a segment for now; append or finish supplies it. As that
            // happens before the next sentence is numbered, segments still fill in sentence order.
            return;
        }
        number(m_sentences.last(), UnicodeText::utf8Length(m_sentences.last().text));
    }

    // After the last sentence.
    void finish()
    {
        // A table at the very end has no sentence to wait for, and without this call it would keep
        // no segment of its own.
        if (m_waitingTable)
            finishTable(std::nullopt);
    }

    [[nodiscard]] const Tables &tables() const { return m_tables; }

private:
    void finishTable(std::optional<QString> sentenceAfter)
    {
        const qsizetype index = m_sentences.size() - 1;
        TableDetection::Table &table = m_tables[index];
        table.sentenceAfter = std::move(sentenceAfter);
        // Counts the full interpretation text, not the short label kept in the sentence, because
        // the limit concerns the longer text.
        number(m_sentences[index], UnicodeText::utf8Length(TableDetection::interpretationText(table)));
        m_waitingTable = false;
    }

    void number(Sentence &sentence, qsizetype size)
    {
        // Testing m_bytes first lets an oversized sentence stay in the segment it opens instead of
        // leaving an empty one behind. With 4400 bytes held, a sentence of 100 still fits at
        // exactly 4500, while one of 200 opens the next segment. The 151st sentence does so
        // whatever its size.
        if (m_bytes > 0 && (m_bytes + size > segmentByteLimit || m_count >= segmentSentenceLimit)) {
            ++m_segment;
            m_bytes = 0;
            m_count = 0;
        }
        sentence.segmentIndex = m_segment;
        m_bytes += size;
        m_count += 1;
    }

    // The caller's list, filled in place; it has to outlive this object.
    QList<Sentence> &m_sentences;
    Tables m_tables;
    bool m_waitingTable = false;
    // The segment being filled. The byte and sentence counts below describe this segment alone and
    // restart with it.
    qint64 m_segment = 0;
    qsizetype m_bytes = 0;
    qsizetype m_count = 0;
};

// The slots derived from the sentences, with each table's slot text being
// its interpretation text in the context of the sentences around the slot.
QList<PlaybackSlot> storedSlots(const ListeningSession &session, const Tables &tables)
{
    // makeSession calls this while session.slots is still unset, so the slots come from the
    // sentences.
    QList<PlaybackSlot> slots = effectiveSlots(session);
    for (PlaybackSlot &slot : slots) {
        // A slot belongs to a table when its first sentence is one; first() needs a slot with at
        // least one sentence.
        const auto head = tables.constFind(slot.sentenceIndices.first());
        if (head == tables.cend())
            continue;
        // Works on a copy, as the map is read-only here and the context is taken around the whole
        // slot: the sentence before its first index and the one after its last.
        TableDetection::Table table = *head;
        table.sentenceBefore = textUnlessTable(session.sentences, tables, slot.sentenceIndices.first() - 1);
        table.sentenceAfter = textUnlessTable(session.sentences, tables, slot.sentenceIndices.last() + 1);
        slot.text = TableDetection::interpretationText(table);
    }
    return slots;
}

// The length of the longest effective slot text of a new reading: its
// stored slots are all usable, and derived slot texts are the members'
// texts joined by line feeds, so neither list needs building.
qsizetype longestSlotText(const ListeningSession &session)
{
    qsizetype longest = 0;
    if (session.slots) {
        for (const PlaybackSlot &slot : *session.slots)
            longest = std::max(longest, slot.text.size());
        return longest;
    }
    for (const SlotRun &run : slotRuns(session.sentences)) {
        // Starts with the line feeds between members, one fewer than the sentences. A run of
        // sentences 3 to 5 with lengths 10, 20 and 30 gives 2 + 60 = 62 UTF-16 units.
        qsizetype length = run.last - run.first;
        for (qsizetype i = run.first; i <= run.last; ++i)
            length += session.sentences[i].text.size();
        longest = std::max(longest, length);
    }
    return longest;
}

} // namespace

QString PipelineError::errorDescription() const
{
    switch (kind) {
    case Kind::unreadable:
        return message;
    case Kind::empty:
        return u"There's no readable text there."_qs;
    case Kind::sectionTooLarge:
        return u"A table or text section is too large to process in one piece. Split that section into "
               u"smaller "
               u"pieces, then try again."_qs;
    case Kind::textTooLarge:
        // Integer division turns 4'000'000 into "4"; a limit that is no whole number of millions
        // would be shown rounded down.
        return u"This text is too long. The text-length limit is "_qs
            + QString::number(preparedTextLimit / 1'000'000)
            + u" million characters. Split it into smaller pieces and try again."_qs;
    }
    return {};
}

std::optional<QString> markdownHeadingText(QStringView line)
{
    if (auto heading = headingLine(line))
        return std::move(heading->text);
    return std::nullopt;
}

// Sends one paragraph to the sink as prose, table, prose and so on, in line order. Does nothing
// when no lines are pending, so annotate can call it at each boundary without checking.
void flushParagraph(QStringList &pendingLines, qint64 &paragraphIndex, AnnotatedSentenceSink &sentences,
    const std::optional<QString> &currentHeading)
{
    if (pendingLines.isEmpty())
        return;
    // Takes the lines and leaves the caller's list empty, ready for the next paragraph.
    const QStringList lines = std::exchange(pendingLines, {});
    const std::optional<QString> caption = tableCaption(lines.first());
    qsizetype cursor = caption ? 1 : 0;
    bool foundTable = false;
    // Searching the lines after each table in place keeps a paragraph of
    // many tables linear.
    const QStringList body = lines.sliced(cursor);
    // From here on positions count within body, which no longer has the caption line.
    cursor = 0;
    while (auto found = TableDetection::findTable(body, cursor)) {
        appendProse(body, cursor, found->firstLine, paragraphIndex, sentences);
        TableDetection::Table table = std::move(found->table);
        // The caption stands above the first table, so later tables in the same paragraph get
        // none.
        table.caption = foundTable ? std::nullopt : caption;
        table.headingBefore = currentHeading;
        AnnotatedSentence sentence;
        sentence.text = TableDetection::tableLabel(table);
        // The count is read before the append, so the number equals the table's own sentence
        // index: "table-7" follows sentences 0 to 6.
        sentence.slotID = QString(u"table-"_qs + QString::number(sentences.count()));
        sentence.slotKind = SlotKind::table;
        sentence.paragraphIndex = paragraphIndex;
        sentence.isParagraphStart = true;
        sentence.table = std::move(table);
        sentences.append(std::move(sentence));
        foundTable = true;
        cursor = found->endLine;
    }
    const QString remaining = joinedLines(body, cursor, body.size());
    // A paragraph that is only a caption line leaves nothing in body. With no table to carry the
    // caption, the line itself goes out as text instead of being lost.
    if (holdsText(remaining))
        appendSentences(remaining, std::nullopt, paragraphIndex, sentences);
    else if (!foundTable)
        appendSentences(joinedLines(lines, 0, lines.size()), std::nullopt, paragraphIndex, sentences);
}

QList<AnnotatedSentence> annotate(const QString &text)
{
    QList<AnnotatedSentence> sentences;
    AnnotatedSentenceList list(sentences);
    annotate(text, list);
    return sentences;
}

void annotate(const QString &text, AnnotatedSentenceSink &sentences)
{
    QString normalized = text;
    // Pairs are replaced first; otherwise "\r\n" would become two line feeds, and the blank line
    // between them would end the paragraph. Text without "\r" stays shared with the caller's
    // string.
    if (normalized.contains(u'\r')) {
        normalized.replace(u"\r\n"_qs, u"\n"_qs);
        normalized.replace(u'\r', u'\n');
    }

    qint64 paragraphIndex = -1;
    QStringList pending;
    std::optional<QString> currentHeading;
    // Views of the lines: a copy of the whole text would double the peak
    // memory of a large reading. Only a paragraph's lines are copied.
    for (const QStringView line : qTokenize(normalized, u'\n')) {
        // A blank line ends the paragraph but keeps the current heading, which goes on to serve
        // the tables further down.
        if (trimSpacesAndTabs(line).isEmpty()) {
            flushParagraph(pending, paragraphIndex, sentences, currentHeading);
        } else if (auto heading = headingLine(line)) {
            // Flushed before currentHeading changes, so a table above this line keeps the heading
            // it stood under.
            flushParagraph(pending, paragraphIndex, sentences, currentHeading);
            currentHeading = heading->text;
            appendSentences(
                heading->text, TranscriptBlock::heading(heading->level), paragraphIndex, sentences);
        } else if (auto block = TranscriptLineReader::blockForLine(line)) {
            flushParagraph(pending, paragraphIndex, sentences, currentHeading);
            appendSentences(block->rest, block->block, paragraphIndex, sentences);
        } else {
            pending.append(line.toString());
        }
    }
    // The last paragraph may have no blank line or block after it to flush it.
    flushParagraph(pending, paragraphIndex, sentences, currentHeading);
}

std::expected<ListeningSession, PipelineError> makeSession(
    const QString &title, const QString &sourceDescription, const QString &text, qsizetype textLimit)
{
    if (text.size() > textLimit)
        return std::unexpected(PipelineError::textTooLarge());
    ListeningSession session;
    ReadingNumbering numbering(session.sentences);
    annotate(text, numbering);
    // Must come before storedSlots and the return, or a closing table would go out unnumbered.
    numbering.finish();
    if (session.sentences.isEmpty())
        return std::unexpected(PipelineError::empty());

    session.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    session.title = title;
    session.sourceDescription = sourceDescription;
    session.createdAt = QDateTime::currentDateTimeUtc();
    session.lastPlayedAt = session.createdAt;
    // Without tables the slots stay unset, and longestSlotText then measures the runs of sentences
    // instead.
    if (!numbering.tables().isEmpty())
        session.slots = storedSlots(session, numbering.tables());

    // Checked once slots are stored, because a table's interpretation text can be far longer than
    // the label in its sentence.
    if (longestSlotText(session) > slotTextLimit)
        return std::unexpected(PipelineError::sectionTooLarge());
    return session;
}

// Keeps the lines counted at least minimum times: with a minimum of 3, counts of 3 and 5 stay and
// 2 goes.
QHash<QString, int> recurringLines(const QHash<QString, int> &counts, int minimum)
{
    QHash<QString, int> out;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() >= minimum)
            out.insert(it.key(), it.value());
    }
    return out;
}

} // namespace oravel::TextPipeline
