#include "import/MarkdownBlocks.h"

#include "import/MarkdownReferences.h"
#include "model/TableDetection.h"
#include "model/TranscriptLineReader.h"
#include "model/UnicodeText.h"

#include <QStringTokenizer>
#include <algorithm>
#include <vector>

namespace oravel::TextPipeline {

namespace {

using UnicodeText::trimSpacesAndTabs;

bool isBlank(QStringView line)
{
    return trimSpacesAndTabs(line).isEmpty();
}

// Leading spaces, a tab counting as four.
qsizetype indentation(QStringView line)
{
    qsizetype columns = 0;
    for (const QChar c : line) {
        if (c == u' ')
            columns += 1;
        else if (c == u'\t')
            columns += 4;
        else
            break;
    }
    return columns;
}

QStringView afterIndentation(QStringView line)
{
    qsizetype p = 0;
    while (p < line.size() && (line[p] == u' ' || line[p] == u'\t'))
        ++p;
    return line.sliced(p);
}

qsizetype runOf(QStringView text, QChar c)
{
    qsizetype n = 0;
    while (n < text.size() && text[n] == c)
        ++n;
    return n;
}

struct Fence {
    QChar mark;
    qsizetype length = 0;
};

// Three or more backticks or tildes; after backticks, an info string without any.
std::optional<Fence> fenceOpening(QStringView line)
{
    const QStringView rest = afterIndentation(line);
    if (rest.isEmpty() || (rest.front() != u'`' && rest.front() != u'~'))
        return std::nullopt;
    const qsizetype length = runOf(rest, rest.front());
    if (length < 3 || (rest.front() == u'`' && rest.sliced(length).contains(u'`')))
        return std::nullopt;
    return Fence { rest.front(), length };
}

bool closesFence(QStringView line, const Fence &fence)
{
    const QStringView rest = afterIndentation(line);
    const qsizetype length = runOf(rest, fence.mark);
    return length >= fence.length && isBlank(rest.sliced(length));
}

// Three or more "-", "*" or "_", spaces between them allowed.
bool isThematicBreak(QStringView line)
{
    if (indentation(line) > 3)
        return false;
    const QStringView rest = trimSpacesAndTabs(line);
    if (rest.isEmpty() || (rest.front() != u'-' && rest.front() != u'*' && rest.front() != u'_'))
        return false;
    qsizetype marks = 0;
    for (const QChar c : rest) {
        if (c == rest.front())
            ++marks;
        else if (c != u' ' && c != u'\t')
            return false;
    }
    return marks >= 3;
}

// The level of a setext underline: a run of "=" (1) or "-" (2).
std::optional<int> setextLevel(QStringView line)
{
    if (indentation(line) > 3)
        return std::nullopt;
    const QStringView rest = trimSpacesAndTabs(line);
    if (rest.isEmpty() || (rest.front() != u'=' && rest.front() != u'-')
        || runOf(rest, rest.front()) != rest.size())
        return std::nullopt;
    return rest.front() == u'=' ? 1 : 2;
}

bool isListItem(QStringView line)
{
    // Most lines start with none of the markers: they need no closer look.
    const QStringView rest = afterIndentation(line);
    if (rest.isEmpty() || !(QStringView(u"-*+\u2022").contains(rest.front()) || rest.front().isDigit()))
        return false;
    const auto block = TranscriptLineReader::blockForLine(line);
    return block && block->block.kind != TranscriptBlock::Kind::quote;
}

bool isQuote(QStringView line)
{
    return trimSpacesAndTabs(line).startsWith(u'>');
}

// A quote line's content after its ">" markers.
QStringView quoteContent(QStringView line)
{
    QStringView rest = afterIndentation(line);
    while (rest.startsWith(u'>')) {
        rest = rest.sliced(1);
        if (rest.startsWith(u' '))
            rest = rest.sliced(1);
    }
    return rest;
}

// An ATX heading's opening: up to three spaces, one to six "#", then a space, a tab or the end.
// Only the opening is looked at, so a long heading costs no more than a short one.
bool isHeading(QStringView line)
{
    if (indentation(line) > 3)
        return false;
    const QStringView rest = afterIndentation(line);
    const qsizetype hashes = runOf(rest, u'#');
    return hashes >= 1 && hashes <= 6
        && (hashes == rest.size() || rest[hashes] == u' ' || rest[hashes] == u'\t');
}

// A line that starts a block of its own, so it cannot carry on the paragraph above it.
bool startsBlock(QStringView line)
{
    return isBlank(line) || isHeading(line) || isListItem(line) || isQuote(line) || isThematicBreak(line)
        || fenceOpening(line) || MarkdownReferences::footnote(line) || MarkdownReferences::definition(line);
}

// What becomes of each line of the source.
enum class LineKind {
    kept, // written, its references resolved
    code, // written as it stands
    emptied, // an empty line in its place: fence lines, thematic breaks
    dropped, // front matter, definitions, footnotes, setext underlines
    joined, // written after the line above it, with a space between
    setextHeading, // the first line of a setext heading's paragraph: the whole heading
};

struct SetextHeading {
    qsizetype firstLine = 0;
    qsizetype lastLine = 0; // the underline not included
    int level = 1;
};

class BlockReader {
public:
    explicit BlockReader(const QString &text)
        : m_text(text)
    {
        for (const QStringView line : qTokenize(QStringView(text), u'\n'))
            m_lines.push_back(line.endsWith(u'\r') ? line.chopped(1) : line);
        m_kinds.assign(m_lines.size(), LineKind::kept);
    }

    QString run()
    {
        classify();
        const bool unchanged = m_references.isEmpty() && m_footnotes.empty()
            && std::ranges::all_of(
                m_kinds, [](LineKind kind) { return kind == LineKind::kept || kind == LineKind::code; });
        return unchanged ? m_text : written();
    }

private:
    enum class Paragraph { none, plain, listItem, table, other };

    void classify()
    {
        qsizetype i = frontMatterEnd();
        for (qsizetype p = 0; p < i; ++p)
            m_kinds[p] = LineKind::dropped;
        for (; i < qsizetype(m_lines.size()); ++i) {
            // A fence opened inside a quote ends with it.
            if (m_fence && m_fenceInQuote && !isQuote(m_lines[i]))
                m_fence.reset();
            if (m_fence) {
                const QStringView line = m_fenceInQuote ? quoteContent(m_lines[i]) : m_lines[i];
                m_kinds[i] = closesFence(line, *m_fence) ? LineKind::emptied : LineKind::code;
                if (m_kinds[i] == LineKind::emptied)
                    m_fence.reset();
            } else {
                classifyOutsideCode(i);
            }
        }
    }

    // Front matter: "---" as the first line, YAML keys after it, and "---" or "..." to close it.
    qsizetype frontMatterEnd() const
    {
        if (m_lines.size() < 3 || trimSpacesAndTabs(m_lines[0]) != u"---" || m_lines[0].startsWith(u' ')
            || !m_lines[1].contains(u':'))
            return 0;
        for (qsizetype i = 1; i < qsizetype(m_lines.size()); ++i) {
            const QStringView line = trimSpacesAndTabs(m_lines[i]);
            if (line == u"---" || line == u"...")
                return i + 1;
        }
        return 0;
    }

    void classifyOutsideCode(qsizetype i)
    {
        const QStringView line = m_lines[i];
        if (isBlank(line)) {
            m_paragraph = Paragraph::none;
            m_footnoteLazy = false;
            return;
        }
        const bool quoted = isQuote(line);
        if (const auto fence = fenceOpening(quoted ? quoteContent(line) : line)) {
            m_fence = fence;
            m_fenceInQuote = quoted;
            m_kinds[i] = LineKind::emptied;
            endBlock();
            return;
        }
        // A quote's empty line parts its paragraphs, as a blank line does.
        if (quoted && isBlank(quoteContent(line))) {
            m_kinds[i] = LineKind::emptied;
            endBlock();
            return;
        }
        if (continuesFootnote(line)) {
            m_kinds[i] = LineKind::dropped;
            return;
        }
        m_footnote = -1;
        if (m_paragraph == Paragraph::none && takesDefinition(line)) {
            m_kinds[i] = LineKind::dropped;
            return;
        }
        if (m_paragraph == Paragraph::plain) {
            if (const auto level = setextLevel(line)) {
                m_kinds[m_paragraphStart] = LineKind::setextHeading;
                for (qsizetype p = m_paragraphStart + 1; p <= i; ++p)
                    m_kinds[p] = LineKind::dropped;
                m_setextHeadings.push_back({ m_paragraphStart, i - 1, *level });
                m_paragraph = Paragraph::none;
                return;
            }
        }
        if (isThematicBreak(line)) {
            m_kinds[i] = LineKind::emptied;
            m_paragraph = Paragraph::none;
            return;
        }
        classifyText(i);
    }

    void endBlock()
    {
        m_paragraph = Paragraph::none;
        m_footnote = -1;
    }

    bool takesDefinition(QStringView line)
    {
        if (auto footnote = MarkdownReferences::footnote(line)) {
            m_references.addFootnote(footnote->label);
            m_footnotes.push_back(std::move(*footnote));
            m_footnote = qsizetype(m_footnotes.size()) - 1;
            m_footnoteLazy = true;
            return true;
        }
        if (const auto definition = MarkdownReferences::definition(line)) {
            m_references.add(*definition);
            return true;
        }
        return false;
    }

    // The lines of a footnote: its paragraph's lines right after it, and indented lines
    // after a blank one.
    bool continuesFootnote(QStringView line)
    {
        if (m_footnote < 0)
            return false;
        const bool indented = indentation(line) >= 4;
        if (!indented && (!m_footnoteLazy || startsBlock(line)))
            return false;
        QString &text = m_footnotes[m_footnote].text;
        if (!text.isEmpty())
            text += m_footnoteLazy ? u"\n"_qs : u"\n\n"_qs;
        text += trimSpacesAndTabs(line);
        m_footnoteLazy = true;
        return true;
    }

    bool isTableLine(qsizetype i) const
    {
        if (!m_lines[i].contains(u'|'))
            return false;
        if (m_paragraph == Paragraph::table || TableDetection::isSeparatorRow(m_lines[i]))
            return true;
        return i + 1 < qsizetype(m_lines.size()) && TableDetection::isSeparatorRow(m_lines[i + 1]);
    }

    void classifyText(qsizetype i)
    {
        const QStringView line = m_lines[i];
        if (isHeading(line)) {
            m_paragraph = Paragraph::none;
        } else if (isListItem(line)) {
            m_paragraph = Paragraph::listItem;
        } else if (isTableLine(i)) {
            m_paragraph = Paragraph::table;
        } else if (m_paragraph == Paragraph::listItem && !isQuote(line)) {
            m_kinds[i] = LineKind::joined;
        } else if (isQuote(line)) {
            m_paragraph = Paragraph::other;
        } else if (m_paragraph == Paragraph::none) {
            m_paragraph = Paragraph::plain;
            m_paragraphStart = i;
        }
    }

    QString resolved(QStringView line) const
    {
        if (auto rewritten = m_references.rewritten(line))
            return std::move(*rewritten);
        return line.toString();
    }

    QString setextHeadingLine(const SetextHeading &heading) const
    {
        QString text = QString(heading.level, u'#') + u' ';
        for (qsizetype p = heading.firstLine; p <= heading.lastLine; ++p) {
            if (p > heading.firstLine)
                text += u' ';
            text += trimSpacesAndTabs(resolved(m_lines[p]));
        }
        return text;
    }

    QString written() const
    {
        QString out;
        out.reserve(m_text.size() + 64);
        auto heading = m_setextHeadings.cbegin();
        for (qsizetype i = 0; i < qsizetype(m_lines.size()); ++i) {
            switch (m_kinds[i]) {
            case LineKind::kept:
                out += resolved(m_lines[i]) + u'\n';
                break;
            case LineKind::code:
                out += m_lines[i] + u'\n';
                break;
            case LineKind::emptied:
                out += u'\n';
                break;
            case LineKind::dropped:
                break;
            case LineKind::joined:
                out.chop(1);
                out += u' ' + trimSpacesAndTabs(resolved(m_lines[i])) + u'\n';
                break;
            case LineKind::setextHeading:
                out += setextHeadingLine(*heading++) + u'\n';
                break;
            }
        }
        // The source's last line has no line end of its own.
        if (!m_text.endsWith(u'\n') && out.endsWith(u'\n'))
            out.chop(1);
        for (const MarkdownReferences::Footnote &footnote : m_footnotes)
            out += u"\n\n"_qs + resolvedParagraphs(footnote.text);
        return out;
    }

    QString resolvedParagraphs(const QString &text) const
    {
        QStringList lines;
        for (const QStringView line : qTokenize(QStringView(text), u'\n'))
            lines.append(resolved(line));
        return lines.join(u'\n');
    }

    const QString &m_text;
    std::vector<QStringView> m_lines; // without their line ends
    std::vector<LineKind> m_kinds;
    std::vector<SetextHeading> m_setextHeadings;
    std::vector<MarkdownReferences::Footnote> m_footnotes;
    MarkdownReferences m_references;
    std::optional<Fence> m_fence;
    bool m_fenceInQuote = false;
    Paragraph m_paragraph = Paragraph::none;
    qsizetype m_paragraphStart = 0;
    qsizetype m_footnote = -1; // the footnote whose lines may follow
    bool m_footnoteLazy = false;
};

} // namespace

QString markdownBlocksAsText(const QString &markdown)
{
    return BlockReader(markdown).run();
}

} // namespace oravel::TextPipeline
