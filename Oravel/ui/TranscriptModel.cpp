/*
 * Turns a reading into list rows and answers the view's role queries from them. A new session is
 * first tried as an in-place update and otherwise rebuilds the blocks, the slots and two sorted
 * tables that map a sentence id to its row and its slot. The current sentence is reduced to a slot
 * index, and highlighting is worked out from that index on demand. Row texts are styled whenever
 * they are asked for, so a change of text or colour needs only a dataChanged signal.
 */
#include "ui/TranscriptModel.h"

#include "model/ListeningSessionRules.h"
#include "ui/TranscriptText.h"

#include <algorithm>
#include <tuple>

namespace oravel {

namespace {

using Kind = MarkdownTranscript::BlockKind;

QString kindName(Kind kind)
{
    // There is no default case, so a compiler can warn about a kind without a name; the empty
    // string is left for values outside the enumeration.
    switch (kind) {
    case Kind::heading:
        return QStringLiteral("heading");
    case Kind::numbered:
        return QStringLiteral("numbered");
    case Kind::callout:
        return QStringLiteral("callout");
    case Kind::paragraph:
        return QStringLiteral("paragraph");
    case Kind::bullet:
        return QStringLiteral("bullet");
    case Kind::quote:
        return QStringLiteral("quote");
    case Kind::code:
        return QStringLiteral("code");
    }
    return {};
}

// The first entry of a sorted table with this key.
template <class Value>
std::optional<Value> lookUp(const std::vector<std::pair<qint64, Value>> &table, qint64 key)
{
    // The search gives the first entry whose key is not smaller, which may belong to another key.
    // With keys 3, 7, 7, looking up 5 lands on the first 7 and is rejected, while looking up 7
    // returns the first of the two.
    const auto found = std::ranges::lower_bound(table, key, {}, &std::pair<qint64, Value>::first);
    if (found == table.end() || found->first != key)
        return std::nullopt;
    return found->second;
}

template <class Value> void sortTable(std::vector<std::pair<qint64, Value>> &table)
{
    // Stability matters: entries with equal ids keep the order they were added in, and lookUp
    // returns the first of them.
    std::ranges::stable_sort(table, {}, &std::pair<qint64, Value>::first);
}

// What the transcript is drawn from: everything but the audio written during playback.
auto drawnFields(const Sentence &s)
{
    // The tuple holds references, so it must not outlive the sentence. A new field that affects
    // the drawing has to be added here, or a change to it will go unnoticed by the views.
    return std::tie(s.id, s.text, s.spokenText, s.segmentIndex, s.slotID, s.slotKind, s.paragraphIndex,
        s.isParagraphStart, s.isHeading, s.transcriptBlock, s.transcriptRuns, s.hasGeneratedImageDescription);
}

} // namespace

bool TranscriptModel::drawsTheSame(const Sentence &a, const Sentence &b)
{
    return drawnFields(a) == drawnFields(b);
}

TranscriptModel::TranscriptModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void TranscriptModel::setSession(const ListeningSession &session)
{
    // updateInPlace changes nothing when it returns false, so the rebuild starts from the intact
    // old state.
    if (!updateInPlace(session))
        rebuild(session);
}

bool TranscriptModel::updateInPlace(const ListeningSession &session)
{
    // Same blocks and slots: only sentence texts changed (a rewritten or
    // described slot). A reset would scroll the view back to its top.
    if (session.id != m_session.id || session.sentences.size() != m_session.sentences.size()
        || MarkdownTranscript::blocks(session) != m_blocks)
        return false;
    // From here the sentence count is known to be equal, so isEmpty cannot change and needs no
    // signal on this path.
    QList<PlaybackSlot> slots = effectiveSlots(session);
    const auto sameSentences
        = [](const PlaybackSlot &a, const PlaybackSlot &b) { return a.sentenceIndices == b.sentenceIndices; };
    // Only the grouping of sentences is compared. While it holds, m_currentSlot and
    // m_slotOfSentence still point at the right slots, even if other slot fields differ.
    if (!std::ranges::equal(slots, m_slots, sameSentences))
        return false;
    m_slots = std::move(slots);
    // The previous session is kept until the end of the loop, since it is what the new sentences
    // are compared with.
    const ListeningSession old = std::exchange(m_session, session);
    for (int row = 0; row < m_blocks.size(); ++row) {
        const MarkdownTranscript::Block &block = m_blocks[row];
        // Block ranges are positions in the sentence list and fit both versions, as the sizes
        // match. With first 4 and count 3, positions 4, 5 and 6 are compared, and one difference
        // refreshes the whole row.
        if (!std::equal(old.sentences.begin() + block.first,
                old.sentences.begin() + block.first + block.count, m_session.sentences.begin() + block.first,
                &TranscriptModel::drawsTheSame))
            Q_EMIT dataChanged(index(row), index(row), { RowsRole });
    }
    return true;
}

void TranscriptModel::rebuild(const ListeningSession &session)
{
    // Read before m_session is replaced, because isEmpty looks at the session.
    const bool wasEmpty = isEmpty();
    // Everything up to endResetModel changes rows or what they are built from, so views must not
    // read the model in between.
    beginResetModel();
    m_session = session;
    m_blocks = MarkdownTranscript::blocks(m_session);
    m_slots = effectiveSlots(m_session);
    // The old index refers to the old slot list. The highlight stays off until setCurrentSentence
    // is called again.
    m_currentSlot.reset();

    m_rowOfSentence.clear();
    m_rowOfSentence.reserve(size_t(m_session.sentences.size()));
    // Rows are visited in ascending order, so a sentence id found in rows 2 and 5 is entered as 2,
    // then 5, and resolves to row 2 after the stable sort.
    for (int row = 0; row < m_blocks.size(); ++row) {
        const MarkdownTranscript::Block &block = m_blocks[row];
        for (qsizetype p = block.first; p < block.first + block.count; ++p)
            m_rowOfSentence.emplace_back(m_session.sentences[p].id, row);
    }
    sortTable(m_rowOfSentence);

    m_slotOfSentence.clear();
    for (qsizetype slot = 0; slot < m_slots.size(); ++slot) {
        // One entry is made for each sentence of a slot, so any of them leads to the slot that is
        // highlighted as a whole.
        for (const qint64 index : m_slots[slot].sentenceIndices)
            m_slotOfSentence.emplace_back(index, slot);
    }
    sortTable(m_slotOfSentence);
    endResetModel();
    // Signalled after the reset has ended, when listeners can read a consistent model.
    if (isEmpty() != wasEmpty)
        Q_EMIT isEmptyChanged();
}

void TranscriptModel::setColors(const ThemeColors &colors)
{
    if (colors == m_colors)
        return;
    // Colours are written into the rich text of the rows, so every row has to be fetched again. An
    // empty model has no valid index to signal.
    m_colors = colors;
    if (!m_blocks.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_blocks.size()) - 1), { RowsRole });
}

std::optional<qsizetype> TranscriptModel::slotOf(qint64 sentenceID) const
{
    return lookUp(m_slotOfSentence, sentenceID);
}

void TranscriptModel::setCurrentSentence(std::optional<qint64> index)
{
    // A sentence that belongs to no slot is treated like no sentence and clears the highlight.
    const std::optional<qsizetype> slot = index ? slotOf(*index) : std::nullopt;
    // Moving within a slot costs nothing: if a slot holds sentences 4, 5 and 6, going from 4 to 5
    // stops here.
    if (slot == m_currentSlot)
        return;
    std::vector<int> changed;
    markRowsOfSlot(m_currentSlot, changed);
    markRowsOfSlot(slot, changed);
    // Must be set before the signals, as a view may call data() at once and highlightedIDs reads
    // this field.
    m_currentSlot = slot;
    std::ranges::sort(changed);
    // A row is listed once for each of its sentences and may belong to both slots. Sorting puts
    // repeats side by side, so 3, 2, 2 becomes 2, 3 and each row is signalled once.
    const auto [last, end] = std::ranges::unique(changed);
    changed.erase(last, end);
    // The parameter hides the model's index method, hence the explicit this.
    for (const int row : changed)
        Q_EMIT dataChanged(this->index(row), this->index(row), { HighlightedIdsRole });
}

void TranscriptModel::markRowsOfSlot(std::optional<qsizetype> slot, std::vector<int> &rows) const
{
    if (!slot)
        return;
    // Sentences that no block shows are skipped, and repeated rows are left for the caller to
    // remove.
    for (const qint64 index : m_slots[*slot].sentenceIndices) {
        if (const auto row = rowOfSentence(index))
            rows.push_back(*row);
    }
}

bool TranscriptModel::isHighlighted(qint64 sentenceID) const
{
    if (!m_currentSlot)
        return false;
    const QList<qint64> &indices = m_slots[*m_currentSlot].sentenceIndices;
    // Binary search requires the slot's sentence ids to be in ascending order.
    return std::ranges::binary_search(indices, sentenceID);
}

std::optional<int> TranscriptModel::rowOfSentence(qint64 sentenceID) const
{
    return lookUp(m_rowOfSentence, sentenceID);
}

int TranscriptModel::scrollRow(qint64 sentenceIndex) const
{
    // Gives callers from QML a plain number, with -1 for a sentence without a row.
    return rowOfSentence(sentenceIndex).value_or(-1);
}

// The credited flag is true exactly for the labels that name Glimra as the source.
TranscriptModel::CalloutHeader TranscriptModel::calloutHeader(SlotKind kind, const Sentence &first)
{
    switch (kind) {
    case SlotKind::imageAlt:
        // A missing flag counts as not generated.
        if (first.hasGeneratedImageDescription.value_or(false))
            return { QStringLiteral("Glimra described this image"), true };
        return { QStringLiteral("Image description"), false };
    case SlotKind::table:
        if (MarkdownTranscript::generatedText(first))
            return { QStringLiteral("Glimra summarized this table"), true };
        return { QStringLiteral("Table"), false };
    case SlotKind::code:
        return { QStringLiteral("Glimra explained this code"), true };
    case SlotKind::sentence:
        // An ordinary sentence has no header, so the result is an empty label without credit.
        break;
    }
    return {};
}

int TranscriptModel::rowCount(const QModelIndex &parent) const
{
    // Rows of a flat list have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : int(m_blocks.size());
}

QVariant TranscriptModel::data(const QModelIndex &index, int role) const
{
    // Rejects rows out of range and indexes of other models before the block list is accessed.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MarkdownTranscript::Block &block = m_blocks[index.row()];
    // Relies on a block covering at least one sentence; its first sentence supplies the paragraph
    // and callout details.
    const Sentence &first = m_session.sentences[block.first];
    switch (role) {
    case BlockIdRole:
        return block.id;
    case KindRole:
        return kindName(block.kind);
    case LevelRole:
        return block.level;
    case MarkerRole:
        // Bullets get a fixed sign, while other kinds show the marker stored in their block.
        return block.kind == Kind::bullet ? QStringLiteral("\u2022") : block.marker;
    case IsFirstRole:
        return index.row() == 0;
    case ParagraphStartRole:
        return first.isParagraphStart.value_or(false);
    case CalloutLabelRole:
        return block.kind == Kind::callout ? calloutHeader(block.calloutKind, first).label : QString();
    case CreditedRole:
        return block.kind == Kind::callout && calloutHeader(block.calloutKind, first).credited;
    case RowsRole:
        return rows(block);
    case HighlightedIdsRole:
        return highlightedIDs(block);
    default:
        return {};
    }
}

QHash<int, QByteArray> TranscriptModel::roleNames() const
{
    // These names are the interface to QML delegates, so renaming one breaks its bindings without
    // a compile error.
    return {
        { BlockIdRole, "blockId" },
        { KindRole, "kind" },
        { LevelRole, "level" },
        { MarkerRole, "marker" },
        { IsFirstRole, "isFirst" },
        { ParagraphStartRole, "paragraphStart" },
        { CalloutLabelRole, "calloutLabel" },
        { CreditedRole, "credited" },
        { RowsRole, "rows" },
        { HighlightedIdsRole, "highlightedIds" },
    };
}

QVariantList TranscriptModel::highlightedIDs(const MarkdownTranscript::Block &block) const
{
    QVariantList ids;
    if (!m_currentSlot)
        return ids;
    // A slot may reach beyond this block, so only the shared ids are returned: slot 4, 5, 6 and a
    // block with 5, 6, 7 give 5, 6.
    for (qsizetype p = block.first; p < block.first + block.count; ++p) {
        const qint64 id = m_session.sentences[p].id;
        if (isHighlighted(id))
            ids.append(id);
    }
    return ids;
}

// Both variants are delivered together, so a moving highlight only has to refresh the highlighted
// ids and leaves the texts alone.
QVariantMap TranscriptModel::styledRow(qint64 sentenceID, const QString &markdown) const
{
    return {
        { QStringLiteral("sentenceId"), sentenceID },
        { QStringLiteral("text"), TranscriptText::styledInline(markdown, false, m_colors) },
        { QStringLiteral("highlightedText"), TranscriptText::styledInline(markdown, true, m_colors) },
    };
}

QVariantMap TranscriptModel::sentenceRow(const Sentence &sentence, Kind kind) const
{
    // Stored runs take precedence, as they already carry the styling. Without them, a sentence
    // lacking a transcript block is read as Markdown, and one that has a block is shown literally.
    if (sentence.transcriptRuns) {
        return {
            { QStringLiteral("sentenceId"), sentence.id },
            { QStringLiteral("text"), TranscriptText::styledRuns(*sentence.transcriptRuns, false, m_colors) },
            { QStringLiteral("highlightedText"),
                TranscriptText::styledRuns(*sentence.transcriptRuns, true, m_colors) },
        };
    }
    if (!sentence.transcriptBlock)
        return styledRow(sentence.id, MarkdownTranscript::displayText(sentence, kind));
    // Plain text carries no colours, so both variants are the same string.
    const QString plain = TranscriptText::styledPlain(sentence.text);
    return {
        { QStringLiteral("sentenceId"), sentence.id },
        { QStringLiteral("text"), plain },
        { QStringLiteral("highlightedText"), plain },
    };
}

QVariantList TranscriptModel::rows(const MarkdownTranscript::Block &block) const
{
    const QList<Sentence> sentences = m_session.sentences.sliced(block.first, block.count);
    QVariantList out;
    // Code becomes a single row under the block's id, because its lines are joined across
    // sentences and no longer match them one to one.
    if (block.kind == Kind::code) {
        const QString code = TranscriptText::codeText(sentences);
        out.append(QVariantMap { { QStringLiteral("sentenceId"), block.id }, { QStringLiteral("text"), code },
            { QStringLiteral("highlightedText"), code } });
        return out;
    }
    if (block.kind != Kind::callout) {
        for (const Sentence &sentence : sentences)
            out.append(sentenceRow(sentence, block.kind));
        return out;
    }
    const bool isImage = block.calloutKind == SlotKind::imageAlt;
    // One generated text stands in for all the sentences of a table or code callout. Images go on
    // to the loop instead.
    if (const auto generated = MarkdownTranscript::generatedText(sentences.first()); generated && !isImage) {
        out.append(styledRow(block.id, *generated));
        return out;
    }
    for (const Sentence &sentence : sentences) {
        const QString text = TranscriptText::calloutRowText(sentence, isImage);
        // Empty texts, such as table separator rows, are dropped, so there can be fewer rows than
        // sentences.
        if (!text.isEmpty())
            out.append(styledRow(sentence.id, text));
    }
    return out;
}

} // namespace oravel
