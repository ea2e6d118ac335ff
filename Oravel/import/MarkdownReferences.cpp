/*
 * Turns Markdown reference links into inline links and takes out footnote markers, one line at a
 * time. The static parsers recognise definition lines and give normalised label keys. add and
 * addFootnote store these, and they must have run before rewritten for a reference to resolve.
 * rewritten then hands the line to a LineRewriter, which marks code spans, pairs brackets and
 * copies the line out, looking each label up in the stored keys. A parser or the rewriter answers
 * with an empty optional when the line is not of its kind or nothing in it changes.
 */
#include "import/MarkdownReferences.h"

#include "model/UnicodeText.h"

#include <vector>

namespace oravel::TextPipeline {

namespace {

using UnicodeText::isAsciiPunctuation;
using UnicodeText::isSpaceOrTab;
using UnicodeText::trimSpacesAndTabs;

// Labels match without regard to case or to the white space inside them.
QString labelKey(QStringView label)
{
    // Stored labels and looked-up ones both pass through here, so "[Foo   Bar]" finds a definition
    // of "foo bar".
    return label.toString().simplified().toCaseFolded();
}

struct LabelLine {
    QStringView label;
    QStringView rest; // after the colon
};

// "[label]:" after at most three spaces.
std::optional<LabelLine> labelLine(QStringView line)
{
    qsizetype p = 0;
    while (p < line.size() && line[p] == u' ')
        ++p;
    if (p > 3 || p >= line.size() || line[p] != u'[')
        return std::nullopt;
    qsizetype q = p + 1;
    while (q < line.size() && line[q] != u']') {
        // An unescaped "[" inside the label rules the line out.
        if (line[q] == u'[')
            return std::nullopt;
        // An escaped "]" does not end the label. The step of two can pass the end of the line,
        // which the bounds check after the loop also covers.
        q += line[q] == u'\\' ? 2 : 1;
    }
    if (q + 1 >= line.size() || line[q + 1] != u':')
        return std::nullopt;
    const QStringView label = line.sliced(p + 1, q - p - 1);
    if (trimSpacesAndTabs(label).isEmpty())
        return std::nullopt;
    return LabelLine { label, line.sliced(q + 2) };
}

bool isTitle(QStringView text)
{
    // A lone quote would otherwise count as both its own opening and closing mark.
    if (text.size() < 2)
        return false;
    const QChar open = text.front();
    const QChar close = text.back();
    return (open == u'"' && close == u'"') || (open == u'\'' && close == u'\'')
        || (open == u'(' && close == u')');
}

// A bare destination ends up between "<" and ">" when the link is written, so its own angle
// brackets get a backslash: a<b becomes a\<b.
QString bracketed(QStringView destination)
{
    QString out;
    for (const QChar c : destination) {
        if (c == u'<' || c == u'>')
            out += u'\\';
        out += c;
    }
    return out;
}

} // namespace

// For [Foo]: a<b "T" the label is "foo" and the destination a\<b; the title is checked and then
// dropped. A "^" label is refused, so no line is both a definition and a footnote.
std::optional<MarkdownReferences::Definition> MarkdownReferences::definition(QStringView line)
{
    const std::optional<LabelLine> head = labelLine(line);
    if (!head || head->label.startsWith(u'^'))
        return std::nullopt;
    qsizetype start = 0;
    while (start < head->rest.size() && isSpaceOrTab(head->rest[start].unicode()))
        ++start;
    const QStringView rest = head->rest.sliced(start);
    // Nothing after the colon is no definition, whereas "<>" is one with an empty destination.
    if (rest.isEmpty())
        return std::nullopt;
    QString destination;
    qsizetype end = 0;
    if (rest.front() == u'<') {
        const qsizetype close = rest.indexOf(u'>', 1);
        if (close < 0 || rest.sliced(1, close - 1).contains(u'<'))
            return std::nullopt;
        destination = rest.sliced(1, close - 1).toString();
        end = close + 1;
    } else {
        while (end < rest.size() && !isSpaceOrTab(rest[end].unicode()))
            ++end;
        destination = bracketed(rest.first(end));
    }
    const QStringView tail = rest.sliced(end);
    const QStringView title = trimSpacesAndTabs(tail);
    // Equal sizes mean that no white space was trimmed, so <a>"t", with the title touching the
    // bracket, is refused, as is trailing text that is no title.
    if (!title.isEmpty() && (title.size() == tail.size() || !isTitle(title)))
        return std::nullopt;
    return Definition { labelKey(head->label), std::move(destination) };
}

std::optional<MarkdownReferences::Footnote> MarkdownReferences::footnote(QStringView line)
{
    const std::optional<LabelLine> head = labelLine(line);
    // The size check refuses "[^]:", which has no name after the caret.
    if (!head || head->label.size() < 2 || !head->label.startsWith(u'^'))
        return std::nullopt;
    return Footnote { labelKey(head->label.sliced(1)), trimSpacesAndTabs(head->rest).toString() };
}

void MarkdownReferences::add(const Definition &definition)
{
    if (!m_destinations.contains(definition.label))
        m_destinations.insert(definition.label, definition.destination);
}

// The label must already be a key, as footnote() gives it, because hasFootnote normalises only the
// label it is asked about.
void MarkdownReferences::addFootnote(const QString &label)
{
    m_footnotes.insert(label);
}

std::optional<QString> MarkdownReferences::destination(QStringView label) const
{
    const auto found = m_destinations.constFind(labelKey(label));
    if (found == m_destinations.cend())
        return std::nullopt;
    return *found;
}

bool MarkdownReferences::hasFootnote(QStringView label) const
{
    return m_footnotes.contains(labelKey(label));
}

// One line's brackets matched in one pass (code spans and escaped characters aside), then the
// line written again with each resolved reference as an inline link.
class MarkdownReferences::LineRewriter {
public:
    // Code spans come first, since matchBrackets reads m_spanEnd to jump over them. The object
    // keeps a reference and a view, so both arguments must outlive it.
    LineRewriter(const MarkdownReferences &references, QStringView line)
        : m_references(references)
        , m_line(line)
        , m_spanEnd(line.size(), -1)
        , m_closeOf(line.size(), -1)
    {
        findCodeSpans();
        matchBrackets();
    }

    std::optional<QString> run()
    {
        QString out;
        out.reserve(m_line.size() + 16);
        write(0, m_line.size(), 0, out);
        if (!m_changed)
            return std::nullopt;
        return out;
    }

private:
    // A backtick run and the next run of the same length make a code span.
    void findCodeSpans()
    {
        struct Run {
            qsizetype start = 0;
            qsizetype length = 0;
        };
        std::vector<Run> runs;
        for (qsizetype i = 0; i < m_line.size();) {
            if (m_line[i] == u'\\') {
                i += 2;
                continue;
            }
            if (m_line[i] != u'`') {
                ++i;
                continue;
            }
            qsizetype end = i;
            while (end < m_line.size() && m_line[end] == u'`')
                ++end;
            runs.push_back({ i, end - i });
            i = end;
        }
        // Going backwards, nextOfLength holds the nearest later run of each length, so all
        // partners are found in one pass.
        std::vector<qsizetype> partner(runs.size(), -1);
        QHash<qsizetype, qsizetype> nextOfLength;
        for (qsizetype r = qsizetype(runs.size()) - 1; r >= 0; --r) {
            partner[r] = nextOfLength.value(runs[r].length, -1);
            nextOfLength.insert(runs[r].length, r);
        }
        for (std::size_t r = 0; r < runs.size();) {
            if (partner[r] < 0) {
                ++r;
                continue;
            }
            // Runs inside a span are skipped. In `a``b` the runs start at 0, 2 and 5 with lengths
            // 1, 2 and 1; the first pairs with the third, m_spanEnd[0] becomes 6, and the middle
            // run opens nothing.
            const Run &close = runs[partner[r]];
            m_spanEnd[runs[r].start] = close.start + close.length;
            r = partner[r] + 1;
        }
    }

    void matchBrackets()
    {
        // A stack pairs each "]" with the innermost open "[". In "[a [b]" the bracket at 3 closes
        // at 5, and the one at 0 keeps -1 and is copied as plain text.
        std::vector<qsizetype> open;
        for (qsizetype i = 0; i < m_line.size();) {
            if (m_spanEnd[i] >= 0) {
                i = m_spanEnd[i];
                continue;
            }
            if (m_line[i] == u'\\' && i + 1 < m_line.size() && isAsciiPunctuation(m_line[i + 1])) {
                i += 2;
                continue;
            }
            if (m_line[i] == u'[') {
                open.push_back(i);
            } else if (m_line[i] == u']' && !open.empty()) {
                m_closeOf[open.back()] = i;
                open.pop_back();
            }
            ++i;
        }
    }

    bool closesWithin(qsizetype at, qsizetype to) const
    {
        return at < to && m_line[at] == u'[' && m_closeOf[at] >= 0 && m_closeOf[at] < to;
    }

    void write(qsizetype from, qsizetype to, int depth, QString &out)
    {
        // write and bracket call each other, so this bounds the recursion; brackets nested deeper
        // are copied as they stand, their references unresolved.
        constexpr int deepestNesting = 32;
        for (qsizetype i = from; i < to;) {
            if (m_spanEnd[i] >= 0 && m_spanEnd[i] <= to) {
                out += m_line.sliced(i, m_spanEnd[i] - i);
                i = m_spanEnd[i];
            } else if (m_line[i] == u'\\' && i + 1 < to) {
                out += m_line.sliced(i, 2);
                i += 2;
            } else if (depth < deepestNesting && closesWithin(i, to)) {
                i = bracket(i, to, depth, out);
            } else {
                out += m_line[i];
                ++i;
            }
        }
    }

    // The bracket at `open` and what follows it; answers where the text goes on.
    qsizetype bracket(qsizetype open, qsizetype to, int depth, QString &out)
    {
        const qsizetype close = m_closeOf[open];
        const qsizetype after = close + 1;
        const QStringView inside = m_line.sliced(open + 1, close - open - 1);
        // A bracket followed by a colon reads as the head of a definition, so it becomes neither a
        // link by its own label nor a removed marker.
        const bool definesSomething = after < to && m_line[after] == u':';
        if (inside.startsWith(u'^') && !definesSomething && m_references.hasFootnote(inside.sliced(1))) {
            // The space before a marker goes with it: "word [^1]." becomes "word."
            while (!out.isEmpty() && isSpaceOrTab(out.back().unicode()))
                out.chop(1);
            m_changed = true;
            return after;
        }
        std::optional<QString> destination;
        qsizetype next = after;
        if (closesWithin(after, to)) {
            const QStringView label = m_line.sliced(after + 1, m_closeOf[after] - after - 1);
            // An empty second bracket, as in "[text][]", makes the text itself the label.
            destination = m_references.destination(trimSpacesAndTabs(label).isEmpty() ? inside : label);
            // The second bracket is consumed only when its label resolves. With only c defined,
            // "[a][b][c]" keeps "[a]", and then "[b][c]" is tried as a pair and becomes a link.
            if (destination)
                next = m_closeOf[after] + 1;
        } else if (!definesSomething && !(after < to && m_line[after] == u'(')) {
            destination = m_references.destination(inside);
        }
        out += u'[';
        // The text is rewritten too, so "[![alt][img]][page]" gets both its image address and its
        // link.
        write(open + 1, close, depth + 1, out);
        out += u']';
        if (destination) {
            out += u"(<" + *destination + u">)";
            m_changed = true;
        }
        return next;
    }

    const MarkdownReferences &m_references;
    QStringView m_line;
    // Both vectors are indexed by position in the line and hold -1 where no span or matched
    // bracket starts.
    std::vector<qsizetype> m_spanEnd; // at a code span's opening run: the end of the span
    std::vector<qsizetype> m_closeOf; // at a "[": its matching "]"
    bool m_changed = false;
};

std::optional<QString> MarkdownReferences::rewritten(QStringView line) const
{
    // References and footnote markers both need a "[", so a line without one skips the scan.
    if (isEmpty() || !line.contains(u'['))
        return std::nullopt;
    return LineRewriter(*this, line).run();
}

} // namespace oravel::TextPipeline
