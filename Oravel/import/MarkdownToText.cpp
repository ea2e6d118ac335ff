#include "import/MarkdownToText.h"

#include "import/ForwardFinder.h"
#include "import/HtmlToText.h"
#include "import/MarkdownBlocks.h"
#include "import/MarkdownRawHtml.h"
#include "import/MatchScan.h"
#include "model/InlineMarkdown.h"
#include "model/TableDetection.h"
#include "model/UnicodeText.h"

#include <QStringTokenizer>
#include <vector>

namespace oravel::TextPipeline {

namespace {

using namespace Qt::StringLiterals;
using UnicodeText::isLineTerminator;

bool isSpace(QChar c)
{
    return UnicodeText::isPatternSpace(c.unicode());
}

QString trimmedHorizontally(QStringView text)
{
    return UnicodeText::trimSpacesAndTabs(text).toString();
}

// The images and heading lines of Markdown, found where the alternation
//   (?im)^#{1,6}\s+(.+?)\s*#*\s*$ | !\[([^\]]*)\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\) | <img\b[^>]*>
// would match them, without its backtracking (which is quadratic on long runs of spaces).
class MarkdownScanner {
public:
    MarkdownScanner(const QString &text, const std::optional<QString> &localFolder)
        : text(text)
        , size(text.size())
        , localFolder(localFolder)
        , closeBracket(text, u"]"_s, Qt::CaseSensitive)
        , quote(text, u"\""_s, Qt::CaseSensitive)
        , greaterThan(text, u">"_s, Qt::CaseSensitive)
        , tableLines(pipeTableLines(text))
    {
    }

    QString run()
    {
        scanMatches(
            text, output, [this](qsizetype at) { return matchAt(at); },
            [this](qsizetype start, qsizetype end) { apply(start, end); });
        return output;
    }

    QList<PendingImage> images;

private:
    enum class Kind { heading, markdownImage, htmlImage, imageInTable };

    struct Range {
        qsizetype start = 0;
        qsizetype end = 0;
    };

    // The lines of pipe tables: a header line with a separator row under it, and the lines
    // with a pipe that follow. An image there stays in its cell, so the table stays whole.
    static std::vector<Range> pipeTableLines(QStringView text)
    {
        std::vector<Range> lines;
        for (const QStringView line : qTokenize(text, u'\n')) {
            const qsizetype start = line.data() - text.data();
            lines.push_back({ start, start + line.size() });
        }
        std::vector<Range> tables;
        bool inTable = false;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const QStringView line = text.sliced(lines[i].start, lines[i].end - lines[i].start);
            const bool hasPipe = line.contains(u'|');
            if (!inTable && hasPipe && i + 1 < lines.size()) {
                const Range &next = lines[i + 1];
                inTable = TableDetection::isSeparatorRow(text.sliced(next.start, next.end - next.start));
            } else if (inTable) {
                inTable = hasPipe && !UnicodeText::trimSpacesAndTabs(line).isEmpty();
            }
            if (!inTable)
                continue;
            if (!tables.empty() && tables.back().end + 1 == lines[i].start)
                tables.back().end = lines[i].end;
            else
                tables.push_back(lines[i]);
        }
        return tables;
    }

    // Asked at positions that only move forward.
    bool inTableLine(qsizetype at)
    {
        while (nextTable < tableLines.size() && tableLines[nextTable].end <= at)
            ++nextTable;
        return nextTable < tableLines.size() && tableLines[nextTable].start <= at;
    }

    qsizetype matchAt(qsizetype at)
    {
        const QChar c = text[at];
        if (c == u'#' && (at == 0 || isLineTerminator(text[at - 1])))
            return heading(at);
        if (c == u'!' && at + 1 < size && text[at + 1] == u'[')
            return inTableLine(at) ? -1 : markdownImage(at);
        if (c == u'[' && at + 2 < size && text[at + 1] == u'!' && text[at + 2] == u'[')
            return inTableLine(at) ? -1 : linkedImage(at);
        if (c == u'<' && startsTag(text, at, u"img")) {
            const qsizetype end = htmlImage(at);
            if (end >= 0 && inTableLine(at))
                kind = Kind::imageInTable;
            return end;
        }
        return -1;
    }

    bool isDollar(qsizetype at) const { return at >= size || isLineTerminator(text[at]); }

    qsizetype skipSpaces(qsizetype at) const
    {
        while (at < size && isSpace(text[at]))
            ++at;
        return at;
    }

    // The largest position in [from, to] where "$" matches, or -1.
    qsizetype lastDollar(qsizetype from, qsizetype to) const
    {
        for (qsizetype t = to; t >= from; --t) {
            if (isDollar(t))
                return t;
        }
        return -1;
    }

    // Where "\s*#*\s*$" ends when it starts at `from`, backtracking as the pattern would; -1 if it fails.
    qsizetype restEnd(qsizetype from) const
    {
        const qsizetype spacesEnd = skipSpaces(from);
        if (spacesEnd < size && text[spacesEnd] == u'#') {
            qsizetype hashesEnd = spacesEnd;
            while (hashesEnd < size && text[hashesEnd] == u'#')
                ++hashesEnd;
            if (const qsizetype t = lastDollar(hashesEnd, skipSpaces(hashesEnd)); t >= 0)
                return t;
            return lastDollar(from, spacesEnd - 1);
        }
        return lastDollar(from, spacesEnd);
    }

    qsizetype heading(qsizetype at)
    {
        qsizetype hashes = at;
        while (hashes < size && text[hashes] == u'#')
            ++hashes;
        if (hashes - at > 6)
            return -1;
        const qsizetype spacesEnd = skipSpaces(hashes);
        if (spacesEnd == hashes)
            return -1;
        qsizetype start = spacesEnd;
        if (start >= size || isLineTerminator(text[start])) {
            // ".+?" cannot start after all the white space: the last one of it that is no line end must do.
            start = -1;
            for (qsizetype j = spacesEnd - 1; j > hashes && start < 0; --j) {
                if (!isLineTerminator(text[j]))
                    start = j;
            }
            if (start < 0)
                return -1;
            headingText = text.mid(start, 1);
            kind = Kind::heading;
            return restEnd(start + 1);
        }
        qsizetype lineEnd = start;
        while (lineEnd < size && !isLineTerminator(text[lineEnd]))
            ++lineEnd;
        // The shortest text for which the rest of the line is spaces, then optional closing
        // hashes and spaces; walking back from the line's end finds where that tail begins.
        qsizetype tail = lineEnd;
        while (tail > start + 1 && isSpace(text[tail - 1]))
            --tail;
        qsizetype hashStart = tail;
        while (hashStart > start + 1 && text[hashStart - 1] == u'#')
            --hashStart;
        if (hashStart < tail) {
            while (hashStart > start + 1 && isSpace(text[hashStart - 1]))
                --hashStart;
            tail = hashStart;
        }
        headingText = text.mid(start, tail - start);
        kind = Kind::heading;
        return restEnd(tail);
    }

    // The end of a run of characters other than ")", white space and ">", remembered so that
    // attempts that start inside one run do not walk it again.
    qsizetype addressEnd(qsizetype from)
    {
        if (from >= runStart && from < runEnd)
            return runEnd;
        qsizetype end = from;
        while (end < size && text[end] != u')' && text[end] != u'>' && !isSpace(text[end]))
            ++end;
        runStart = from;
        runEnd = end;
        return end;
    }

    // After the address: ">"?, an optional quoted title, white space and ")".
    qsizetype imageTail(qsizetype at)
    {
        if (at < size && text[at] == u'>')
            ++at;
        const qsizetype titleStart = skipSpaces(at);
        if (titleStart > at && titleStart < size && text[titleStart] == u'"') {
            const qsizetype close = quote.next(titleStart + 1);
            if (close >= 0) {
                const qsizetype paren = skipSpaces(close + 1);
                if (paren < size && text[paren] == u')')
                    return paren + 1;
            }
        }
        const qsizetype paren = skipSpaces(at);
        return paren < size && text[paren] == u')' ? paren + 1 : -1;
    }

    // After "](" at `bracket`: the address, in angle brackets or not, and the tail. The end
    // of the match or -1; `address` is where the address lies.
    qsizetype destinationEnd(qsizetype bracket, Range &address)
    {
        const qsizetype first = skipSpaces(bracket + 2);
        for (const qsizetype start : { first + 1, first }) {
            if (start == first + 1 && (first >= size || text[first] != u'<'))
                continue;
            const qsizetype end = addressEnd(start);
            if (end == start)
                continue;
            if (const qsizetype matchEnd = imageTail(end); matchEnd >= 0) {
                address = { start, end };
                return matchEnd;
            }
        }
        return -1;
    }

    qsizetype markdownImage(qsizetype at)
    {
        const qsizetype bracket = closeBracket.next(at + 2);
        if (bracket < 0 || bracket + 1 >= size || text[bracket + 1] != u'(')
            return -1;
        Range address;
        const qsizetype matchEnd = destinationEnd(bracket, address);
        if (matchEnd < 0)
            return -1;
        kind = Kind::markdownImage;
        altText = QStringView(text).sliced(at + 2, bracket - at - 2);
        addressText = text.mid(address.start, address.end - address.start);
        return matchEnd;
    }

    // "[![alt](image)](link)", a badge or a picture that links somewhere: one image, its
    // link dropped.
    qsizetype linkedImage(qsizetype at)
    {
        const qsizetype imageEnd = markdownImage(at + 1);
        if (imageEnd < 0 || imageEnd + 1 >= size || text[imageEnd] != u']' || text[imageEnd + 1] != u'(')
            return -1;
        Range link;
        return destinationEnd(imageEnd, link);
    }

    qsizetype htmlImage(qsizetype at)
    {
        const qsizetype gt = greaterThan.next(at + 4);
        if (gt < 0)
            return -1;
        kind = Kind::htmlImage;
        return gt + 1;
    }

    void apply(qsizetype start, qsizetype end)
    {
        const QStringView match = QStringView(text).sliced(start, end - start);
        if (kind == Kind::heading) {
            currentHeading = trimmedHorizontally(headingText);
            output += match;
            return;
        }
        if (kind == Kind::imageInTable) {
            // The alternative text stands in the cell; a pipe in it would cut the cell.
            output += InlineMarkdown::literal(htmlAttributes(match).value(u"alt"_s).replace(u'|', u' '));
            return;
        }
        const qsizetype index = images.size();
        if (kind == Kind::htmlImage) {
            images.append(
                makePendingImage(match, std::nullopt, index, currentHeading, localFolder, std::nullopt));
        } else {
            // The alternative text is the plain text of its inline content.
            const QString alt = trimmedHorizontally(InlineMarkdown::read(altText).characters);
            ImagePipeline::ImageSlot slot;
            slot.id = "image-"_L1 + QString::number(index);
            slot.source = ImagePipeline::Source::markdown;
            slot.src = addressText;
            slot.altCandidates.append(
                { ImagePipeline::AltSource::markdownAlt, alt.isEmpty() ? std::nullopt : std::optional(alt) });
            slot.context.heading = currentHeading;
            resolveImageSource(slot, localFolder, std::nullopt);
            images.append({ std::move(slot), std::nullopt });
        }
        output += "\n\n"_L1 + imagePlaceholder(index) + "\n\n"_L1;
    }

    const QString &text;
    const qsizetype size;
    const std::optional<QString> &localFolder;
    ForwardFinder closeBracket;
    ForwardFinder quote;
    ForwardFinder greaterThan;
    const std::vector<Range> tableLines;
    std::size_t nextTable = 0;
    qsizetype runStart = 0;
    qsizetype runEnd = 0;
    Kind kind = Kind::heading;
    QString headingText;
    QStringView altText;
    QString addressText;
    std::optional<QString> currentHeading;
    QString output;
};

} // namespace

ConvertedText markdownToText(const QString &markdown, const std::optional<QString> &localFolder)
{
    const QString text = markdownBlocksAsText(dropMarkdownRawHtml(removeImageMarkCharacters(markdown)));
    MarkdownScanner scanner(text, localFolder);
    const QString scanned = scanner.run();
    return placeImages(scanned, std::move(scanner.images));
}

} // namespace oravel::TextPipeline
