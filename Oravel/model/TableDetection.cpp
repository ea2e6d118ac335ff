/*
 * Finds pipe and tab tables in lines of text, reads tables from HTML, and turns a table into text
 * for interpretation, labels and speech. Splitting runs through trimmedParts, which is given
 * either a cell reader that undoes escapes or one that drops inline Markdown. interpretationText
 * and parseTableText are a pair: the labels and pipe rows one writes are those the other
 * recognises, so they must change together. fallbackSpeech builds on that parse, and the caption,
 * when partInfo can read it, tells which part of a split table is at hand.
 */
#include "model/TableDetection.h"

#include "model/SentenceSplitter.h"
#include "model/TranscriptLineReader.h"
#include "model/UnicodeText.h"

#include <QRegularExpression>

namespace oravel::TableDetection {

using UnicodeText::isAsciiPunctuation;
using UnicodeText::trimSpacesAndTabs;

namespace {

// Counted in UTF-8 bytes, not in characters, for the heading and neighbouring sentences.
constexpr qsizetype contextSnippetBytes = 160;

bool isBlank(QStringView line)
{
    return trimSpacesAndTabs(line).isEmpty();
}

// Cells are inline text: a backslash before ASCII punctuation stands for that character,
// which also lets "\\|" put a pipe inside a pipe-table cell.
QString unescapedCell(QStringView cell)
{
    QString out;
    out.reserve(cell.size());
    for (qsizetype i = 0; i < cell.size(); ++i) {
        if (cell[i] == u'\\' && i + 1 < cell.size() && isAsciiPunctuation(cell[i + 1]))
            ++i;
        out += cell[i];
    }
    return out;
}

// The reverse of unescapedCell. A backslash needs doubling just where ASCII punctuation follows,
// since elsewhere unescapedCell leaves it alone; a pipe is escaped so that it can't end the cell.
QString escapedCell(QStringView cell)
{
    QString out;
    out.reserve(cell.size());
    for (qsizetype i = 0; i < cell.size(); ++i) {
        if (cell[i] == u'|' || (cell[i] == u'\\' && i + 1 < cell.size() && isAsciiPunctuation(cell[i + 1])))
            out += u'\\';
        out += cell[i];
    }
    return out;
}

template <typename Cell> QStringList trimmedParts(QStringView text, QChar separator, Cell cell)
{
    QStringList cells;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        // An escaped character is stepped over, so an escaped separator doesn't split. The
        // backslash stays in the slice for the cell function to resolve.
        if (i < text.size() && text[i] == u'\\' && i + 1 < text.size() && isAsciiPunctuation(text[i + 1])) {
            ++i;
            continue;
        }
        // The loop runs one step past the text to close the last cell, so an empty text gives one
        // empty cell and a separator at the end adds another.
        if (i == text.size() || text[i] == separator) {
            cells.append(cell(trimSpacesAndTabs(text.sliced(start, i - start))));
            start = i + 1;
        }
    }
    return cells;
}

// At most one pipe goes from each side, so further ones still mark empty cells. A final pipe
// behind a backslash is cell content and stays.
QStringView withoutOuterPipes(QStringView line)
{
    QStringView text = trimSpacesAndTabs(line);
    if (text.startsWith(u'|'))
        text = text.sliced(1);
    if (text.endsWith(u'|') && !text.endsWith(u"\\|"))
        text.chop(1);
    return text;
}

// What the voice reads of a cell, as the transcript shows it: inline Markdown (code spans,
// emphasis, links, images, escapes) gives its characters.
QString plainCell(QStringView cell)
{
    // Text that can't be read as Markdown is kept as written.
    if (const auto attributed = TranscriptLineReader::attributedText(cell))
        return trimSpacesAndTabs(attributed->characters).toString();
    return cell.toString();
}

QStringList plainPipeCells(QStringView line)
{
    return trimmedParts(withoutOuterPipes(line), u'|', plainCell);
}

QStringList plainTabCells(QStringView line)
{
    return trimmedParts(line, u'\t', plainCell);
}

std::optional<qint64> decimal(QStringView digits)
{
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

QStringList pipeCells(QStringView line)
{
    return trimmedParts(withoutOuterPipes(line), u'|', unescapedCell);
}

// Gives a line that pipeCells splits into the same trimmed cells. An empty cell followed by "b" is
// written "|  | b |"; without the outer pipes the first cell would be lost.
QString pipeRow(const QStringList &cells)
{
    QStringList escaped;
    escaped.reserve(cells.size());
    for (const QString &cell : cells)
        escaped.append(escapedCell(cell));
    const QString row = escaped.join(u" | "_qs);
    // An empty cell at either end would read as an optional outer pipe.
    if (cells.isEmpty() || cells.first().isEmpty() || cells.last().isEmpty())
        return u"| "_qs + row + u" |"_qs;
    return row;
}

QStringList tabCells(QStringView line)
{
    return trimmedParts(line, u'\t', unescapedCell);
}

// At least two cells are asked for, so one dashed line under a heading isn't taken for a table.
// Each cell needs a dash and may otherwise hold colons and spaces, as in "--- | :-:".
bool isSeparatorRow(QStringView line)
{
    const QStringList cells = pipeCells(line);
    if (cells.size() < 2)
        return false;
    for (const QString &cell : cells) {
        if (cell.isEmpty() || !cell.contains(u'-'))
            return false;
        for (QChar c : cell) {
            if (c != u'-' && c != u':' && c != u' ')
                return false;
        }
    }
    return true;
}

// Gives the first table at or after from, with the index of its header line and the index just
// past its last row, where a caller can resume.
std::optional<Found> findTable(const QStringList &lines, qsizetype from)
{
    for (qsizetype i = from; i + 1 < lines.size(); ++i) {
        const bool tab = lines[i].contains(u'\t') && lines[i + 1].contains(u'\t');
        const bool pipe = lines[i].contains(u'|') && isSeparatorRow(lines[i + 1]);
        if (!tab && !pipe)
            continue;
        // Tabs win when both forms fit. The same reader serves header and rows, so their widths
        // can be compared.
        const auto cells = tab ? &plainTabCells : &plainPipeCells;
        Table table;
        table.headers = cells(lines[i]);
        // A tab table has no separator row, so its data begins right under the header.
        qsizetype line = tab ? i + 1 : i + 2;
        for (; line < lines.size() && !isBlank(lines[line]); ++line) {
            QStringList row = cells(lines[line]);
            if (!tab && lines[line].contains(u'|')) {
                // A pipe row of another width is cut or filled to the header's, as GFM reads it.
                row.resize(table.headers.size());
            }
            // Reached by tab rows of another width and by lines without a pipe: under a two-column
            // header a plain sentence gives one cell and ends the table.
            if (row.size() != table.headers.size())
                break;
            table.rows.append(std::move(row));
        }
        // A header without rows is no table; the search goes on from the next line.
        if (!table.rows.isEmpty())
            return Found { std::move(table), i, line };
    }
    return std::nullopt;
}

// Reads the caption of a split table. With four headers, "Table part 2 of 3; original table 120
// data rows; this part rows 41-80; 4 columns" gives part 2, total 3 and 120 rows for the whole
// table.
std::optional<PartInfo> partInfo(const Table &table)
{
    if (!table.caption)
        return std::nullopt;
    static const QRegularExpression splitCaption = UnicodeText::regex(
        u"^Table part (\\d+) of (\\d+); original table (\\d+) data rows; this part rows (\\d+)-(\\d+); (\\d+) columns"_qs);
    const auto match = splitCaption.match(
        *table.caption, 0, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    if (!match.hasMatch()
        || !UnicodeText::isLineEnd(QStringView(*table.caption).sliced(match.capturedEnd(0))))
        return std::nullopt;
    qint64 n[6];
    for (int g = 0; g < 6; ++g) {
        const auto value = decimal(match.capturedView(g + 1));
        if (!value)
            return std::nullopt;
        n[g] = *value;
    }
    const auto [part, total, whole, first, last, columns] = n;
    // The figures must agree with each other and with the table: the part lies within the total,
    // the row range within the whole, and the columns equal the headers. Otherwise the caption
    // counts as an ordinary one.
    if (part <= 0 || total < part || first <= 0 || last < first || whole < last
        || columns != table.headers.size())
        return std::nullopt;
    return PartInfo { part, total, whole };
}

QString tableLabel(const Table &table)
{
    const QString headers = table.headers.join(u", "_qs);
    // The headers are added after both arg calls, so a "%1" inside a header isn't taken for a
    // placeholder.
    if (const auto info = partInfo(table))
        return u"Table, part %1 of %2: "_qs.arg(info->part).arg(info->total) + headers;
    if (table.caption && !table.caption->isEmpty())
        return u"Table: "_qs + *table.caption;
    return u"Table: "_qs + headers;
}

QString contextSnippet(QStringView text)
{
    if (UnicodeText::utf8Length(text) <= contextSnippetBytes)
        return text.toString();
    const UnicodeText::CharacterBoundaries boundaries(text);
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const qsizetype next = boundaries.nextBoundary(end);
        bytes += UnicodeText::utf8Length(text.sliced(end, next - end));
        // The check comes before end moves, so a character that would pass the limit is left out
        // whole rather than cut: 200 ASCII letters give the first 160.
        if (bytes > contextSnippetBytes)
            break;
        end = next;
    }
    return text.first(end).toString();
}

QString interpretationText(const Table &table)
{
    QStringList lines { u"Table (%1 rows x %2 columns)"_qs.arg(table.rows.size()).arg(table.headers.size()) };
    const auto addIfPresent
        = [&lines](const QString &label, const std::optional<QString> &value, bool snippet) {
              if (value && !value->isEmpty())
                  lines.append(label + (snippet ? contextSnippet(*value) : *value));
          };
    addIfPresent(u"Heading: "_qs, table.headingBefore, true);
    addIfPresent(u"Before: "_qs, table.sentenceBefore, true);
    // The caption goes in uncut, because partInfo has to match it to its end once parseTableText
    // has read it back.
    addIfPresent(u"Caption: "_qs, table.caption, false);
    lines.append(pipeRow(table.headers));
    for (const QStringList &row : table.rows)
        lines.append(pipeRow(row));
    addIfPresent(u"After: "_qs, table.sentenceAfter, true);
    return lines.join(u'\n');
}

std::optional<Table> parseTableText(QStringView text)
{
    Table table;
    bool haveHeaders = false;
    for (QStringView raw : text.split(u'\n')) {
        const QStringView line = trimSpacesAndTabs(raw);
        // Context lines are tested before the pipe check, since a heading or sentence may itself
        // hold a pipe and would be taken for a row.
        if ((line.startsWith(u"Table (") && line.endsWith(u')')) || line.startsWith(u"Heading: ")
            || line.startsWith(u"Before: ") || line.startsWith(u"After: "))
            continue;
        if (line.startsWith(u"Caption: ")) {
            table.caption = line.sliced(9).toString();
            continue;
        }
        if (!line.contains(u'|'))
            continue;
        // The first pipe line is the header and later ones are rows, whatever their width. No
        // separator row is expected, as interpretationText writes none.
        if (!haveHeaders) {
            table.headers = pipeCells(line);
            haveHeaders = true;
        } else {
            table.rows.append(pipeCells(line));
        }
    }
    if (!haveHeaders || table.rows.isEmpty())
        return std::nullopt;
    return table;
}

QString fallbackSpeech(QStringView slotText)
{
    const auto table = parseTableText(slotText);
    if (!table)
        return u"This table couldn\u2019t be read."_qs;
    QStringList parts;
    // The caption of a split table isn't read out. Part 1 announces the size of the whole table,
    // such as "This table has 120 entries.", and later parts say that it continues.
    if (const auto info = partInfo(*table)) {
        parts.append(info->part == 1 ? u"This table has %1 entries."_qs.arg(info->wholeTableRows)
                                     : u"Continuing the table."_qs);
    } else if (table->caption) {
        parts.append(*table->caption + u'.');
    }
    parts.append(table->headers.join(u", "_qs) + u'.');
    for (const QStringList &row : table->rows)
        parts.append(row.join(u", "_qs) + u'.');
    return parts.join(u' ');
}

QStringList regexMatches(const QString &source, const QString &text)
{
    QStringList out;
    const QRegularExpression re = UnicodeText::regex(source);
    if (!re.isValid())
        return out;
    for (auto it = re.globalMatch(text); it.hasNext();)
        out.append(it.next().captured(0));
    return out;
}

QString htmlCellText(const QString &fragment)
{
    static const QRegularExpression tag = UnicodeText::regex(u"(?is)<[^>]+>"_qs);
    QString text = fragment;
    // A tag becomes a space so that the words around it don't run together: "a<br>b" gives "a b".
    text.replace(tag, u" "_qs);
    return TextPipeline::collapseWhitespace(text);
}

QStringList htmlRowCells(const QString &rowHtml)
{
    static const QRegularExpression cell = UnicodeText::regex(u"(?is)<t[hd]\\b[^>]*>(.*?)</t[hd]>"_qs);
    QStringList cells;
    for (auto it = cell.globalMatch(rowHtml); it.hasNext();)
        cells.append(htmlCellText(it.next().captured(1)));
    return cells;
}

std::optional<Table> parseHTMLTable(const QString &html)
{
    static const QRegularExpression captionPattern
        = UnicodeText::regex(u"(?is)<caption\\b[^>]*>(.*?)</caption>"_qs);
    Table table;
    // The whole match is passed on, as htmlCellText strips the caption tags with the rest.
    if (const auto match = captionPattern.match(html); match.hasMatch())
        table.caption = htmlCellText(match.captured(0));
    const QStringList rows = regexMatches(u"(?is)<tr\\b[^>]*>.*?</tr>"_qs, html);
    if (rows.isEmpty())
        return std::nullopt;
    qsizetype headerRow = -1;
    // The header is the first row with a th cell, in either case, or else the first row. Rows
    // above it are still kept as data.
    for (qsizetype i = 0; i < rows.size() && headerRow < 0; ++i) {
        if (rows[i].toLower().contains(u"<th"))
            headerRow = i;
    }
    if (headerRow < 0)
        headerRow = 0;
    table.headers = htmlRowCells(rows[headerRow]);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i == headerRow)
            continue;
        QStringList cells = htmlRowCells(rows[i]);
        // One row of another width, as a spanning cell gives, rejects the whole table, so values
        // can't end up under the wrong header.
        if (cells.size() != table.headers.size())
            return std::nullopt;
        table.rows.append(std::move(cells));
    }
    if (table.rows.isEmpty())
        return std::nullopt;
    return table;
}

} // namespace oravel::TableDetection
