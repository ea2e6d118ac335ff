/*
 * Reads inline Markdown into plain characters plus a list of runs that carry intents and links,
 * and escapes plain text so that its syntax characters read back literally. The parser makes one
 * pass over the source and hangs a flat list of nodes under a root, while possible emphasis
 * markers and open brackets wait on two stacks. A closing bracket that completes a link wraps the
 * nodes since its opener and settles the emphasis among them at once; what is left is paired after
 * the pass. Last, the tree is walked depth first and written out as characters and runs. Syntax
 * that finds no partner stays in the tree as ordinary text.
 */
#include "model/InlineMarkdown.h"

#include "model/HtmlTagSyntax.h"
#include "model/TranscriptRun.h"
#include "model/UnicodeText.h"

#include <QHash>
#include <array>
#include <map>
#include <vector>

namespace oravel::InlineMarkdown {

namespace {

using Intent = TranscriptRun::Intent;
using UnicodeText::isAsciiAlnum;
using UnicodeText::isAsciiDigit;
using UnicodeText::isAsciiLetter;
using UnicodeText::isAsciiPunctuation;

// Text, code, html and the two breaks are leaves that carry `text`. The other kinds hold children
// and add at most a flag or a link to them when the tree is written out.
enum class Kind { root, text, code, html, softBreak, hardBreak, emphasis, strong, strike, link, image };

// Tree links are indices into the parser's node vector, with -1 for none, because the vector grows
// during parsing and pointers into it would dangle.
struct Node {
    Kind kind = Kind::text;
    QString text;
    QString url;
    int parent = -1;
    int first = -1;
    int last = -1;
    int prev = -1;
    int next = -1;
};

// A run of '*', '_' or '~' that may open or close a span. Its entries form a doubly linked stack
// inside a vector: taking one off relinks its neighbours but leaves the entry in place, so its
// index stays readable. `length` must not shrink with `count`, since the pairing rule goes by the
// run as it was written.
struct Delimiter {
    int node = -1;
    char16_t ch = 0;
    int count = 0; // delimiter characters still unused
    int length = 0; // length of the original run
    bool canOpen = false;
    bool canClose = false;
    int prev = -1;
    int next = -1;
};

// An unmatched "[" or "![", linked to the one below it through `prev`. An inactive one still uses
// up its closing bracket but can no longer become a link.
struct Bracket {
    int node = -1;
    bool image = false;
    bool active = true;
    int delimiterBelow = -1; // delimiter stack top when the bracket was pushed
    int prev = -1;
};

// Separator_Space also covers the no-break space, so a marker next to U+00A0 is treated as one
// next to a plain space.
bool isUnicodeWhitespace(char32_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r'
        || QChar::category(c) == QChar::Separator_Space;
}

bool isPunctuation(char32_t c)
{
    // ASCII needs its own test because Unicode files characters such as '$' and '+' under symbols,
    // which the category switch below would turn down.
    if (c < 0x80)
        return isAsciiPunctuation(c);
    switch (QChar::category(c)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
        return true;
    default:
        return false;
    }
}

// Names are matched with their case, without '&' and ';'. A name missing from this table is not
// decoded, and its '&' stays in the text as written.
const QHash<QString, QString> &namedEntities()
{
    static const QHash<QString, QString> table {
        { u"amp"_qs, u"&"_qs },
        { u"lt"_qs, u"<"_qs },
        { u"gt"_qs, u">"_qs },
        { u"quot"_qs, u"\""_qs },
        { u"apos"_qs, u"'"_qs },
        { u"nbsp"_qs, u"\u00A0"_qs },
        { u"copy"_qs, u"\u00A9"_qs },
        { u"reg"_qs, u"\u00AE"_qs },
        { u"trade"_qs, u"\u2122"_qs },
        { u"hellip"_qs, u"\u2026"_qs },
        { u"mdash"_qs, u"\u2014"_qs },
        { u"ndash"_qs, u"\u2013"_qs },
        { u"lsquo"_qs, u"\u2018"_qs },
        { u"rsquo"_qs, u"\u2019"_qs },
        { u"ldquo"_qs, u"\u201C"_qs },
        { u"rdquo"_qs, u"\u201D"_qs },
        { u"laquo"_qs, u"\u00AB"_qs },
        { u"raquo"_qs, u"\u00BB"_qs },
        { u"euro"_qs, u"\u20AC"_qs },
        { u"pound"_qs, u"\u00A3"_qs },
        { u"yen"_qs, u"\u00A5"_qs },
        { u"cent"_qs, u"\u00A2"_qs },
        { u"sect"_qs, u"\u00A7"_qs },
        { u"para"_qs, u"\u00B6"_qs },
        { u"deg"_qs, u"\u00B0"_qs },
        { u"plusmn"_qs, u"\u00B1"_qs },
        { u"times"_qs, u"\u00D7"_qs },
        { u"divide"_qs, u"\u00F7"_qs },
        { u"middot"_qs, u"\u00B7"_qs },
        { u"bull"_qs, u"\u2022"_qs },
        { u"shy"_qs, u"\u00AD"_qs },
        { u"iexcl"_qs, u"\u00A1"_qs },
        { u"iquest"_qs, u"\u00BF"_qs },
        { u"frac12"_qs, u"\u00BD"_qs },
        { u"frac14"_qs, u"\u00BC"_qs },
        { u"frac34"_qs, u"\u00BE"_qs },
        { u"larr"_qs, u"\u2190"_qs },
        { u"rarr"_qs, u"\u2192"_qs },
        { u"uarr"_qs, u"\u2191"_qs },
        { u"darr"_qs, u"\u2193"_qs },
        { u"eacute"_qs, u"\u00E9"_qs },
        { u"egrave"_qs, u"\u00E8"_qs },
        { u"aacute"_qs, u"\u00E1"_qs },
        { u"agrave"_qs, u"\u00E0"_qs },
        { u"uuml"_qs, u"\u00FC"_qs },
        { u"ouml"_qs, u"\u00F6"_qs },
        { u"auml"_qs, u"\u00E4"_qs },
        { u"szlig"_qs, u"\u00DF"_qs },
        { u"ccedil"_qs, u"\u00E7"_qs },
        { u"ntilde"_qs, u"\u00F1"_qs },
    };
    return table;
}

// Good for one run() on one text, because the position, the stacks and the search caches are not
// reset. Parsing appends at the end of the root's children; nesting arises when later steps move
// those siblings into a container.
class Parser {
public:
    explicit Parser(QStringView source)
        : m_s(source)
    {
        // The root has to be the first node: the appending code and the final walk address it as
        // index 0.
        m_nodes.push_back(Node { Kind::root, {}, {}, -1, -1, -1, -1, -1 });
    }

    AttributedText run()
    {
        // Emphasis outside links can be paired after the whole text is read, since a closer may
        // come at the very end. The -1 means the pass goes down to the bottom of the delimiter
        // stack.
        parseInlines();
        processEmphasis(-1);
        AttributedText out;
        flatten(0, 0, std::nullopt, out);
        return out;
    }

private:
    // --- node tree --------------------------------------------------------

    int newNode(Kind kind, QString text = {})
    {
        Node node;
        node.kind = kind;
        node.text = std::move(text);
        // Growing the vector can move the nodes, so a Node reference taken before this call must
        // not be used after it. Callers keep the returned index.
        m_nodes.push_back(std::move(node));
        return int(m_nodes.size() - 1);
    }

    // Takes a node out of its sibling list but keeps its own children, so a whole subtree can be
    // moved. Where there is no neighbour on one side, the parent's first or last link is mended
    // instead. The slot in the vector is not reused.
    void unlink(int n)
    {
        Node &node = m_nodes[n];
        if (node.prev >= 0)
            m_nodes[node.prev].next = node.next;
        else if (node.parent >= 0)
            m_nodes[node.parent].first = node.next;
        if (node.next >= 0)
            m_nodes[node.next].prev = node.prev;
        else if (node.parent >= 0)
            m_nodes[node.parent].last = node.prev;
        node.parent = node.prev = node.next = -1;
    }

    // `n` must be new or unlinked; otherwise its old siblings would still point to it.
    void appendChild(int parent, int n)
    {
        Node &node = m_nodes[n];
        node.parent = parent;
        node.prev = m_nodes[parent].last;
        node.next = -1;
        if (node.prev >= 0)
            m_nodes[node.prev].next = n;
        else
            m_nodes[parent].first = n;
        m_nodes[parent].last = n;
    }

    // `ref` must already have a parent, because that parent's last link is updated when `ref` was
    // the final child. The new node joins whatever level `ref` is on, which lets emphasis be built
    // inside a link as well as at the root.
    void insertAfter(int ref, int n)
    {
        Node &node = m_nodes[n];
        node.parent = m_nodes[ref].parent;
        node.prev = ref;
        node.next = m_nodes[ref].next;
        if (node.next >= 0)
            m_nodes[node.next].prev = n;
        else
            m_nodes[node.parent].last = n;
        m_nodes[ref].next = n;
    }

    // Moves the siblings strictly between `from` and `to` (or up to the end
    // when `to` is -1) into `container`.
    void adoptSiblings(int container, int from, int to)
    {
        int n = m_nodes[from].next;
        while (n >= 0 && n != to) {
            // The next sibling is read first, because unlink() clears the node's own links.
            const int following = m_nodes[n].next;
            unlink(n);
            appendChild(container, n);
            n = following;
        }
    }

    int addText(QString text)
    {
        const int n = newNode(Kind::text, std::move(text));
        appendChild(0, n);
        return n;
    }

    // --- scanning helpers -------------------------------------------------

    QChar at(qsizetype i) const { return i < m_s.size() ? m_s[i] : QChar(); }

    // The start of the text counts as a line feed, that is as whitespace, so a marker there can
    // open but not close. Surrogate pairs are joined so that the category test sees the real
    // character.
    char32_t codePointBefore(qsizetype i) const
    {
        if (i <= 0)
            return u'\n';
        const QChar c = m_s[i - 1];
        if (c.isLowSurrogate() && i >= 2 && m_s[i - 2].isHighSurrogate())
            return QChar::surrogateToUcs4(m_s[i - 2], c);
        return c.unicode();
    }

    // Mirrors codePointBefore(): the end of the text also counts as whitespace, so a marker there
    // can close but not open.
    char32_t codePointAt(qsizetype i) const
    {
        if (i >= m_s.size())
            return u'\n';
        const QChar c = m_s[i];
        if (c.isHighSurrogate() && i + 1 < m_s.size() && m_s[i + 1].isLowSurrogate())
            return QChar::surrogateToUcs4(c, m_s[i + 1]);
        return c.unicode();
    }

    // indexOf that remembers a failed search, so that many unterminated
    // openers do not each scan to the end of the text.
    qsizetype find(QStringView needle, qsizetype from)
    {
        const QString key = needle.toString();
        // If a search from position 10 failed, one from 25 must fail too. A later failure from an
        // earlier position overwrites the entry and widens the range that is known to be empty.
        const qsizetype failedFrom = m_failedSearches.value(key, -1);
        if (failedFrom >= 0 && from >= failedFrom)
            return -1;
        const qsizetype found = m_s.indexOf(needle, from);
        if (found < 0)
            m_failedSearches.insert(key, from);
        return found;
    }

    qsizetype skipSpaces(qsizetype p) const
    {
        while (p < m_s.size() && (m_s[p] == u' ' || m_s[p] == u'\t'))
            ++p;
        return p;
    }

    // Spaces, at most one line ending, spaces.
    qsizetype skipSpacesAndNewline(qsizetype p) const
    {
        p = skipSpaces(p);
        // Past the end at() gives a null QChar, which matches neither character, so these tests
        // need no bounds check. Carriage return plus line feed is passed as one line ending.
        if (at(p) == u'\r')
            ++p;
        if (at(p) == u'\n')
            ++p;
        return skipSpaces(p);
    }

    // Must list the same characters as the cases in parseInlines(). One listed here but lacking a
    // case there would reach handlePlainText(), which would stop at once without moving, and the
    // loop would not end; one with a case there but not listed here would be swallowed in the
    // middle of plain text.
    static bool isSpecial(QChar c)
    {
        switch (c.unicode()) {
        case u'\n':
        case u'\\':
        case u'`':
        case u'*':
        case u'_':
        case u'~':
        case u'[':
        case u']':
        case u'!':
        case u'<':
        case u'&':
            return true;
        default:
            return false;
        }
    }

    // --- inline parsing ---------------------------------------------------

    void parseInlines()
    {
        // The loop ends because each handler moves m_pos forward by at least one character, even
        // when its syntax turns out not to apply.
        while (m_pos < m_s.size()) {
            switch (m_s[m_pos].unicode()) {
            case u'\n':
                handleNewline();
                break;
            case u'\\':
                handleBackslash();
                break;
            case u'`':
                handleBackticks();
                break;
            case u'*':
            case u'_':
            case u'~':
                handleDelimiterRun();
                break;
            case u'[':
                ++m_pos;
                // The bracket gets a text node of its own, so it can be removed if a link forms
                // and is already correct literal text if none does.
                pushBracket(addText(u"["_qs), false);
                break;
            case u'!':
                if (at(m_pos + 1) == u'[') {
                    m_pos += 2;
                    pushBracket(addText(u"!["_qs), true);
                } else {
                    ++m_pos;
                    addText(u"!"_qs);
                }
                break;
            case u']':
                handleCloseBracket();
                break;
            case u'<':
                handleAngle();
                break;
            case u'&':
                handleEntity();
                break;
            default:
                handlePlainText();
            }
        }
    }

    void handlePlainText()
    {
        const qsizetype start = m_pos;
        while (m_pos < m_s.size() && !isSpecial(m_s[m_pos]))
            ++m_pos;
        addText(m_s.sliced(start, m_pos - start).toString());
    }

    void addBreak(Kind kind)
    {
        // Spaces around a line break are not content: those before it are cut from the preceding
        // text node here, and those after it are skipped below. A node left empty by this does no
        // harm, since appendRun() ignores empty text.
        const int last = m_nodes[0].last;
        if (last >= 0 && m_nodes[last].kind == Kind::text) {
            QString &text = m_nodes[last].text;
            while (text.endsWith(u' '))
                text.chop(1);
        }
        appendChild(0, newNode(kind, u"\n"_qs));
        m_pos = skipSpaces(m_pos);
    }

    void handleNewline()
    {
        const int last = m_nodes[0].last;
        // The two trailing spaces that make a hard break have to be looked for before addBreak()
        // trims them. "a  " before the line feed gives a hard break, "a " a soft one.
        const bool hard
            = last >= 0 && m_nodes[last].kind == Kind::text && m_nodes[last].text.endsWith(u"  "_qs);
        ++m_pos;
        addBreak(hard ? Kind::hardBreak : Kind::softBreak);
    }

    void handleBackslash()
    {
        ++m_pos;
        const QChar next = at(m_pos);
        if (next == u'\n') {
            ++m_pos;
            addBreak(Kind::hardBreak);
        } else if (m_pos < m_s.size() && isAsciiPunctuation(next.unicode())) {
            // The escaped character goes straight into a text node and so does not get to the
            // delimiter or bracket handling: "\*" is a plain star.
            ++m_pos;
            addText(QString(next));
        } else {
            // A backslash before something else, or at the end of the text, stands for itself. The
            // character after it has not been consumed and is parsed in the usual way.
            addText(u"\\"_qs);
        }
    }

    qsizetype runLength(qsizetype p, QChar c) const
    {
        qsizetype end = p;
        while (end < m_s.size() && m_s[end] == c)
            ++end;
        return end - p;
    }

    // Start of the first backtick run of exactly `length` at or after `from`.
    qsizetype closingBackticks(qsizetype from, qsizetype length)
    {
        // The runs are indexed once, on the first backtick met, by their full length. Looking up a
        // closer then needs no new scan, however many runs stay unclosed.
        if (!m_backticksIndexed) {
            m_backticksIndexed = true;
            for (qsizetype p = 0; p < m_s.size();) {
                if (m_s[p] != u'`') {
                    ++p;
                    continue;
                }
                const qsizetype n = runLength(p, u'`');
                m_backtickRuns[n].push_back(p);
                p += n;
            }
        }
        auto runs = m_backtickRuns.find(length);
        if (runs == m_backtickRuns.end())
            return -1;
        // The cursor for a length moves forward only, which is right as long as `from` does not
        // decrease between calls. It does not, because handleBackticks() passes a position past
        // m_pos and m_pos does not go back.
        qsizetype &cursor = m_backtickCursor[length];
        while (cursor < qsizetype(runs->second.size()) && runs->second[cursor] < from)
            ++cursor;
        return cursor < qsizetype(runs->second.size()) ? runs->second[cursor] : -1;
    }

    void handleBackticks()
    {
        const qsizetype length = runLength(m_pos, u'`');
        const qsizetype contentStart = m_pos + length;
        const qsizetype closer = closingBackticks(contentStart, length);
        // Without a run of the same length the whole run becomes text. Stepping past one backtick
        // alone would let a shorter rest of the run open a span.
        if (closer < 0) {
            addText(m_s.sliced(m_pos, length).toString());
            m_pos = contentStart;
            return;
        }
        QString content = m_s.sliced(contentStart, closer - contentStart).toString();
        content.replace(u'\n', u' ');
        // One space is dropped at both ends so that code can itself begin or end with a backtick:
        // "`` `a ``" gives "`a". Content made of spaces alone is kept as it is. Line feeds count
        // as spaces here because they were replaced just above.
        const bool allSpaces = content.count(u' ') == content.size();
        if (content.size() >= 2 && content.startsWith(u' ') && content.endsWith(u' ') && !allSpaces)
            content = content.sliced(1, content.size() - 2);
        appendChild(0, newNode(Kind::code, std::move(content)));
        m_pos = closer + length;
    }

    void handleDelimiterRun()
    {
        const QChar c = m_s[m_pos];
        const qsizetype length = runLength(m_pos, c);
        // Tildes are transparent to flanking, as in the GFM reference reader:
        // "a~_b_" has no emphasis, "_b_~a" neither.
        qsizetype beforeEnd = m_pos;
        while (beforeEnd > 1 && m_s[beforeEnd - 1] == u'~')
            --beforeEnd;
        qsizetype afterStart = m_pos + length;
        while (afterStart < m_s.size() && m_s[afterStart] == u'~')
            ++afterStart;
        const char32_t before = codePointBefore(beforeEnd);
        const char32_t after = codePointAt(afterStart);
        // A run is left-flanking when it leans on the text after it and right-flanking when it
        // leans on the text before it. In "a *b* c" the first star has a space before and a letter
        // after, so it can open; the second is the other way round and can close.
        const bool leftFlanking = !isUnicodeWhitespace(after)
            && (!isPunctuation(after) || isUnicodeWhitespace(before) || isPunctuation(before));
        const bool rightFlanking = !isUnicodeWhitespace(before)
            && (!isPunctuation(before) || isUnicodeWhitespace(after) || isPunctuation(after));
        bool canOpen = leftFlanking;
        bool canClose = rightFlanking;
        // Underscores inside words must stay literal. In "a_b_c" the first run has letters on both
        // sides and so flanks both ways; with no punctuation beside it, both flags become false. A
        // star in the same place could open and close.
        if (c == u'_') {
            canOpen = leftFlanking && (!rightFlanking || isPunctuation(before));
            canClose = rightFlanking && (!leftFlanking || isPunctuation(after));
        }
        // The text node is added before the run is judged, so a run that is turned down below is
        // already in the output as literal characters.
        const int node = addText(m_s.sliced(m_pos, length).toString());
        m_pos += length;
        // Strikethrough takes one or two tildes; three or more remain text.
        if (c == u'~' && (length > 2 || !(leftFlanking || rightFlanking)))
            return;
        if (!canOpen && !canClose)
            return;
        Delimiter d;
        d.node = node;
        d.ch = c.unicode();
        d.count = d.length = int(length);
        d.canOpen = canOpen;
        d.canClose = canClose;
        d.prev = m_delimiterTop;
        m_delimiters.push_back(d);
        const int index = int(m_delimiters.size() - 1);
        if (m_delimiterTop >= 0)
            m_delimiters[m_delimiterTop].next = index;
        m_delimiterTop = index;
    }

    // `d` must still be on the stack. Having no entry after it means that it is the top, so the
    // top moves down.
    void removeDelimiter(int d)
    {
        Delimiter &delim = m_delimiters[d];
        if (delim.prev >= 0)
            m_delimiters[delim.prev].next = delim.next;
        if (delim.next >= 0)
            m_delimiters[delim.next].prev = delim.prev;
        else
            m_delimiterTop = delim.prev;
    }

    void pushBracket(int node, bool image)
    {
        // The current delimiter top is stored so that a link made from this bracket can pair the
        // markers that came after it and leave earlier ones alone.
        m_brackets.push_back(Bracket { node, image, true, m_delimiterTop, m_bracketTop });
        m_bracketTop = int(m_brackets.size() - 1);
    }

    // --- links ------------------------------------------------------------

    struct LinkTail {
        QString destination;
        qsizetype end = 0; // just past ")"
    };

    // Resolves backslash escapes and entities in a link target, which does not pass through the
    // inline handlers that do this for ordinary text.
    QString unescape(QStringView raw) const
    {
        QString out;
        out.reserve(raw.size());
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] == u'\\' && i + 1 < raw.size() && isAsciiPunctuation(raw[i + 1].unicode())) {
                out.append(raw[++i]);
            } else if (raw[i] == u'&') {
                qsizetype consumed = 0;
                if (const auto decoded = decodeEntity(raw.sliced(i), consumed)) {
                    out.append(*decoded);
                    // The loop's own ++i accounts for the last character: "&amp;" consumes 5, so 4
                    // are added here.
                    i += consumed - 1;
                } else {
                    out.append(raw[i]);
                }
            } else {
                out.append(raw[i]);
            }
        }
        return out;
    }

    // Length of a link destination at p, or -1.
    qsizetype scanDestination(qsizetype p) const
    {
        // The form in angle brackets may contain spaces but no line ending, and its length
        // includes both brackets. If it is not closed, there is no second try as a bare
        // destination.
        if (at(p) == u'<') {
            for (qsizetype q = p + 1; q < m_s.size(); ++q) {
                const QChar c = m_s[q];
                if (c == u'\\' && q + 1 < m_s.size() && isAsciiPunctuation(m_s[q + 1].unicode()))
                    ++q;
                else if (c == u'>')
                    return q + 1 - p;
                else if (c == u'<' || c == u'\n' || c == u'\r')
                    return -1;
            }
            return -1;
        }
        int depth = 0;
        qsizetype q = p;
        for (; q < m_s.size(); ++q) {
            const QChar c = m_s[q];
            if (c == u'\\' && q + 1 < m_s.size() && isAsciiPunctuation(m_s[q + 1].unicode())) {
                ++q;
            } else if (c == u'(') {
                // Parentheses may be nested 32 deep; the 33rd open one makes the destination
                // invalid.
                if (++depth > 32)
                    return -1;
            } else if (c == u')') {
                // An unmatched ')' belongs to the link itself. For "a(b)c)" the inner pair brings
                // depth back to 0, the scan stops at the last ')' and the result is 5.
                if (depth == 0)
                    break;
                --depth;
            } else if (c.unicode() <= 0x20 || c.unicode() == 0x7F) {
                break;
            }
        }
        // Zero is a valid length, as in "[a]()", while a parenthesis left open gives -1. Callers
        // therefore have to test for less than zero.
        return depth == 0 ? q - p : -1;
    }

    // Length of a title at p with its quotes or parentheses, or -1. The title may run over line
    // endings. In the parenthesised form a bare '(' inside makes it invalid.
    qsizetype scanTitle(qsizetype p)
    {
        const QChar open = at(p);
        QChar close;
        if (open == u'"' || open == u'\'')
            close = open;
        else if (open == u'(')
            close = u')';
        else
            return -1;
        for (qsizetype q = p + 1; q < m_s.size(); ++q) {
            const QChar c = m_s[q];
            if (c == u'\\' && q + 1 < m_s.size() && isAsciiPunctuation(m_s[q + 1].unicode()))
                ++q;
            else if (c == close)
                return q + 1 - p;
            else if (open == u'(' && c == u'(')
                return -1;
        }
        return -1;
    }

    std::optional<LinkTail> scanInlineLinkTail(qsizetype p)
    {
        if (at(p) != u'(')
            return std::nullopt;
        const qsizetype destStart = skipSpacesAndNewline(p + 1);
        const qsizetype destLength = scanDestination(destStart);
        if (destLength < 0)
            return std::nullopt;
        const qsizetype destEnd = destStart + destLength;
        const qsizetype titleStart = skipSpacesAndNewline(destEnd);
        qsizetype titleEnd = titleStart;
        // A title needs whitespace between it and the destination. If none is there, or the title
        // does not scan, titleEnd stays put and the ')' test below decides. The title's text is
        // checked for form but not kept.
        if (titleStart != destEnd) {
            const qsizetype titleLength = scanTitle(titleStart);
            if (titleLength > 0)
                titleEnd = titleStart + titleLength;
        }
        const qsizetype close = skipSpacesAndNewline(titleEnd);
        if (at(close) != u')')
            return std::nullopt;
        QStringView raw = m_s.sliced(destStart, destLength);
        // Only the bracketed form can start with '<', and its length is at least 2, so cutting
        // both ends stays in range.
        if (raw.startsWith(u'<'))
            raw = raw.sliced(1, raw.size() - 2);
        return LinkTail { unescape(raw), close + 1 };
    }

    void handleCloseBracket()
    {
        ++m_pos;
        if (m_bracketTop < 0) {
            addText(u"]"_qs);
            return;
        }
        const Bracket opener = m_brackets[m_bracketTop];
        // The opener leaves the stack whatever happens next: one closing bracket uses up one
        // opener even if no link comes of it.
        m_bracketTop = opener.prev;
        if (!opener.active) {
            addText(u"]"_qs);
            return;
        }
        const auto tail = scanInlineLinkTail(m_pos);
        // Without a valid "(...)" right after it the bracket is text, and parsing goes on from the
        // character after ']'. An opener on its own, as in "[a]", therefore stays literal.
        if (!tail) {
            addText(u"]"_qs);
            return;
        }
        m_pos = tail->end;
        const int link = newNode(opener.image ? Kind::image : Kind::link);
        m_nodes[link].url = tail->destination;
        // The new node goes in right after the opener and then takes over what follows. Since
        // parsing appends at the end of the root, that is exactly the content between the
        // brackets.
        insertAfter(opener.node, link);
        adoptSiblings(link, link, -1);
        // Emphasis is settled inside the link now, and unpaired markers above the opener are
        // dropped, so no span can cross the link's edge. In "*[a*](b)" the second star finds
        // nothing above the stack bottom and stays literal, even though a star stands before the
        // link.
        processEmphasis(opener.delimiterBelow);
        unlink(opener.node);
        if (!opener.image) {
            // Links do not nest: once one is made, the "[" openers still waiting around it are
            // disabled. In "[a [b](c)](d)" the inner link wins and the outer brackets are text.
            // Image openers stay active, because a description may contain a link.
            for (int b = m_bracketTop; b >= 0; b = m_brackets[b].prev) {
                if (!m_brackets[b].image)
                    m_brackets[b].active = false;
            }
        }
    }

    // --- autolinks, HTML, entities ---------------------------------------

    qsizetype scanUriAutolink(qsizetype p) const
    {
        // Length of "<scheme:...>" at p with both brackets, or -1. The scheme has 2 to 32
        // characters, so "<a:b>" is refused and "<ab:c>" gives 6. Spaces, control characters and
        // '<' end the attempt.
        qsizetype q = p + 1;
        if (!isAsciiLetter(at(q)))
            return -1;
        const qsizetype schemeStart = q;
        while (q < m_s.size() && (isAsciiAlnum(m_s[q]) || m_s[q] == u'+' || m_s[q] == u'.' || m_s[q] == u'-'))
            ++q;
        const qsizetype schemeLength = q - schemeStart;
        if (schemeLength < 2 || schemeLength > 32 || at(q) != u':')
            return -1;
        for (++q; q < m_s.size(); ++q) {
            const QChar c = m_s[q];
            if (c == u'>')
                return q + 1 - p;
            if (c == u'<' || c.unicode() <= 0x20)
                return -1;
        }
        return -1;
    }

    qsizetype scanEmailAutolink(qsizetype p) const
    {
        static const QString localExtra = u".!#$%&'*+/=?^_`{|}~-"_qs;
        qsizetype q = p + 1;
        const qsizetype localStart = q;
        while (q < m_s.size() && (isAsciiAlnum(m_s[q]) || localExtra.contains(m_s[q])))
            ++q;
        if (q == localStart || at(q) != u'@')
            return -1;
        ++q;
        for (;;) {
            const qsizetype labelStart = q;
            while (q < m_s.size() && (isAsciiAlnum(m_s[q]) || m_s[q] == u'-'))
                ++q;
            const qsizetype labelLength = q - labelStart;
            // The length test has to come first: with an empty label at the end of the text,
            // m_s[labelStart] would be out of range.
            if (labelLength < 1 || labelLength > 63 || m_s[labelStart] == u'-' || m_s[q - 1] == u'-')
                return -1;
            if (at(q) == u'.') {
                ++q;
                continue;
            }
            return at(q) == u'>' ? q + 1 - p : -1;
        }
    }

    qsizetype scanOpenTag(qsizetype p) const
    {
        const qsizetype name = HtmlTagSyntax::tagNameEnd(m_s, p + 1);
        const qsizetype end = name < 0 ? -1 : HtmlTagSyntax::openTagEnd(m_s, name);
        return end < 0 ? -1 : end - p;
    }

    // Returns a length counted from `p`, the start of the tag, although the search begins at
    // `from`. It goes through find(), so repeated unclosed openers are turned down quickly.
    qsizetype scanUntil(qsizetype from, QStringView terminator, qsizetype p)
    {
        const qsizetype end = find(terminator, from);
        return end < 0 ? -1 : end + terminator.size() - p;
    }

    qsizetype scanHtml(qsizetype p)
    {
        const QStringView rest = m_s.sliced(p);
        // The longer openers are tested before the bare "<!", whose branch demands a capital
        // letter next and would refuse both comments and CDATA.
        if (rest.startsWith(u"<!--")) {
            const qsizetype body = p + 4;
            if (at(body) == u'>' || (at(body) == u'-' && at(body + 1) == u'>'))
                return -1;
            // The first "--" in the body must be the one that closes the comment, so "<!-- a -- b
            // -->" is not accepted.
            const qsizetype dashes = find(u"--", body);
            if (dashes < 0 || at(dashes + 2) != u'>')
                return -1;
            return dashes + 3 - p;
        }
        if (rest.startsWith(u"<?"))
            return scanUntil(p + 2, u"?>", p);
        if (rest.startsWith(u"<![CDATA["))
            return scanUntil(p + 9, u"]]>", p);
        if (rest.startsWith(u"<!")) {
            qsizetype q = p + 2;
            const qsizetype nameStart = q;
            while (q < m_s.size() && m_s[q] >= u'A' && m_s[q] <= u'Z')
                ++q;
            // A declaration needs a name in capitals and then whitespace: "<!DOCTYPE html>"
            // passes, "<!A>" does not.
            if (q == nameStart || HtmlTagSyntax::skipTagSpace(m_s, q) == q)
                return -1;
            return scanUntil(q, u">", p);
        }
        if (rest.startsWith(u"</")) {
            const qsizetype name = HtmlTagSyntax::tagNameEnd(m_s, p + 2);
            const qsizetype end = name < 0 ? -1 : HtmlTagSyntax::closingTagEnd(m_s, name);
            return end < 0 ? -1 : end - p;
        }
        return scanOpenTag(p);
    }

    // Autolinks are tried before tags, and the first scan that succeeds decides. If none does,
    // just the '<' becomes text and the characters after it are parsed afresh.
    void handleAngle()
    {
        if (const qsizetype n = scanUriAutolink(m_pos); n > 0) {
            addAutolink(m_s.sliced(m_pos + 1, n - 2).toString(), {});
            m_pos += n;
        } else if (const qsizetype e = scanEmailAutolink(m_pos); e > 0) {
            addAutolink(m_s.sliced(m_pos + 1, e - 2).toString(), u"mailto:"_qs);
            m_pos += e;
        } else if (const qsizetype h = scanHtml(m_pos); h > 0) {
            appendChild(0, newNode(Kind::html, m_s.sliced(m_pos, h).toString()));
            m_pos += h;
        } else {
            ++m_pos;
            addText(u"<"_qs);
        }
    }

    void addAutolink(const QString &target, const QString &prefix)
    {
        const int link = newNode(Kind::link);
        // The prefix goes into the target alone, so a mail link shows the bare address. The shown
        // text is added as a finished node and is not parsed for emphasis.
        m_nodes[link].url = prefix + unescape(target);
        appendChild(0, link);
        appendChild(link, newNode(Kind::text, unescape(target)));
    }

    // Decodes the entity at the start of `s`. `consumed` counts '&' through ';' and may be set
    // even when the result is empty, so read it after success only.
    static std::optional<QString> decodeEntity(QStringView s, qsizetype &consumed)
    {
        const qsizetype semicolon = s.indexOf(u';', 1);
        // Allows 1 to 32 characters between '&' and ';'. For "&#65;" the semicolon is at 4, the
        // body is "#65" and 5 characters are consumed.
        if (semicolon < 2 || semicolon > 33)
            return std::nullopt;
        const QStringView body = s.sliced(1, semicolon - 1);
        consumed = semicolon + 1;
        if (body.startsWith(u'#')) {
            const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
            const QStringView digits = body.sliced(hex ? 2 : 1);
            // At most 6 hex or 7 decimal digits keeps the number well within an unsigned int, so
            // the conversion cannot overflow.
            if (digits.isEmpty() || digits.size() > (hex ? 6 : 7))
                return std::nullopt;
            for (QChar c : digits) {
                if (!(isAsciiDigit(c) || (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))))
                    return std::nullopt;
            }
            uint code = digits.toUInt(nullptr, hex ? 16 : 10);
            // Zero, surrogates and values past the Unicode range become the replacement character
            // instead of being refused.
            if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                code = 0xFFFD;
            const char32_t codePoint = code;
            return QString::fromUcs4(&codePoint, 1);
        }
        const auto found = namedEntities().constFind(body.toString());
        if (found == namedEntities().constEnd())
            return std::nullopt;
        return *found;
    }

    void handleEntity()
    {
        qsizetype consumed = 0;
        if (const auto decoded = decodeEntity(m_s.sliced(m_pos), consumed)) {
            // Decoded characters go in as text and cannot act as syntax: "&#42;" shows a star but
            // does not open emphasis.
            addText(*decoded);
            m_pos += consumed;
        } else {
            ++m_pos;
            addText(u"&"_qs);
        }
    }

    // --- emphasis ---------------------------------------------------------

    void processEmphasis(int stackBottom)
    {
        // Lowest opener worth searching, per delimiter character and run length mod 3.
        std::map<std::pair<char16_t, int>, int> openersBottom;
        // Starts at the lowest delimiter above stackBottom. If stackBottom is itself the top, the
        // walk runs off the end, closer becomes -1 and there is nothing to pair.
        int closer = m_delimiterTop;
        while (closer >= 0 && m_delimiters[closer].prev != stackBottom)
            closer = m_delimiters[closer].prev;
        while (closer >= 0) {
            // Holding references is fine during this pass: m_delimiters grows in
            // handleDelimiterRun() alone, and removal does not erase entries.
            Delimiter &c = m_delimiters[closer];
            if (!c.canClose) {
                closer = c.next;
                continue;
            }
            const auto key = std::make_pair(c.ch, c.length % 3);
            const auto bottomIt = openersBottom.find(key);
            const int bottom = bottomIt == openersBottom.end() ? stackBottom : bottomIt->second;
            int opener = c.prev;
            bool found = false;
            while (opener >= 0 && opener != stackBottom && opener != bottom) {
                const Delimiter &o = m_delimiters[opener];
                // If either run could both open and close, lengths that add up to a multiple of 3
                // do not pair unless both are multiples of 3. In "*a**b*" the "**" cannot close
                // the first star (1 + 2 = 3), nor can the last star pair with "**"; it goes on to
                // the first star, and the result is emphasis around "a**b".
                if (o.canOpen && o.ch == c.ch
                    && (!(c.canOpen || o.canClose) || c.length % 3 == 0 || (o.length + c.length) % 3 != 0)) {
                    found = true;
                    break;
                }
                opener = o.prev;
            }
            if (found) {
                closer = c.ch == u'~' ? insertStrike(opener, closer) : insertEmphasis(opener, closer);
                continue;
            }
            const int oldCloser = closer;
            closer = c.next;
            // The search covered what lies below this closer, so a later closer with the same key
            // stops here. This keeps long rows of unmatched markers from being searched again and
            // again.
            openersBottom[key] = m_delimiters[oldCloser].prev;
            // A run that could not close may still open a later span, so it leaves the stack only
            // if it cannot open either. Its text node stays in the tree.
            if (!m_delimiters[oldCloser].canOpen)
                removeDelimiter(oldCloser);
        }
        // Markers left without a partner are dropped down to stackBottom. Their characters remain
        // as text, and the entries of the enclosing level are untouched.
        while (m_delimiterTop != stackBottom && m_delimiterTop >= 0)
            removeDelimiter(m_delimiterTop);
    }

    // Markers between a matched pair can no longer pair with anything outside it, or spans would
    // overlap instead of nesting.
    void removeDelimitersBetween(int opener, int closer)
    {
        int d = m_delimiters[closer].prev;
        while (d >= 0 && d != opener) {
            const int below = m_delimiters[d].prev;
            removeDelimiter(d);
            d = below;
        }
    }

    int insertEmphasis(int opener, int closer)
    {
        Delimiter &o = m_delimiters[opener];
        Delimiter &c = m_delimiters[closer];
        // Strong is taken first when both sides have two characters left. "***a***" uses 2 and
        // wraps strong around the text; the closer comes back with 1 left, and the next round
        // wraps emphasis around the strong node.
        const int use = (c.count >= 2 && o.count >= 2) ? 2 : 1;
        o.count -= use;
        c.count -= use;
        // Characters nearest the content are used first: the opener loses its last ones, the
        // closer its first. What stays is literal text outside the new span.
        m_nodes[o.node].text.chop(use);
        m_nodes[c.node].text.remove(0, use);
        const int container = newNode(use == 2 ? Kind::strong : Kind::emphasis);
        insertAfter(o.node, container);
        adoptSiblings(container, container, c.node);
        removeDelimitersBetween(opener, closer);
        if (o.count == 0) {
            unlink(o.node);
            removeDelimiter(opener);
        }
        if (c.count == 0) {
            const int next = c.next;
            unlink(c.node);
            removeDelimiter(closer);
            return next;
        }
        // Characters are left over, so the same closer is tried again against the remaining
        // openers.
        return closer;
    }

    int insertStrike(int opener, int closer)
    {
        // Copies are taken so that the node indices and c.next can be used whatever the removals
        // below do to the entries.
        const Delimiter o = m_delimiters[opener];
        const Delimiter c = m_delimiters[closer];
        // Tildes pair only in equal numbers. For "~a~~" no strike is made, but both runs still
        // leave the stack and stay as text.
        if (o.count == c.count) {
            const int container = newNode(Kind::strike);
            insertAfter(o.node, container);
            adoptSiblings(container, container, c.node);
            unlink(o.node);
            unlink(c.node);
        }
        removeDelimitersBetween(opener, closer);
        removeDelimiter(closer);
        removeDelimiter(opener);
        return c.next;
    }

    // --- output -----------------------------------------------------------

    static void appendRun(
        AttributedText &out, const QString &text, quint64 intent, const std::optional<QUrl> &link)
    {
        if (text.isEmpty())
            return;
        // Neighbouring pieces with the same flags and link are joined, so text split at special
        // characters, as in "a!b", comes out as one run. Two adjacent links to the same target
        // merge as well.
        if (!out.runs.isEmpty() && out.runs.back().intent == intent && out.runs.back().link == link) {
            out.runs.back().length += text.size();
        } else {
            // The run has to be added before the characters, because its start is their current
            // count. This keeps runs in order and without gaps.
            out.runs.append({ out.characters.size(), text.size(), intent, link });
        }
        out.characters.append(text);
    }

    // Flags and link are passed down by value, so a child adds to what surrounds it without
    // affecting its siblings. Code inside strong text carries both flags.
    void flatten(int n, quint64 intent, const std::optional<QUrl> &link, AttributedText &out) const
    {
        const Node &node = m_nodes[n];
        quint64 inner = intent;
        std::optional<QUrl> innerLink = link;
        switch (node.kind) {
        case Kind::text:
            appendRun(out, node.text, intent, link);
            return;
        case Kind::code:
            appendRun(out, node.text, intent | Intent::code, link);
            return;
        case Kind::html:
            appendRun(out, node.text, intent | Intent::inlineHTML, link);
            return;
        case Kind::softBreak:
            appendRun(out, node.text, intent | Intent::softBreak, link);
            return;
        case Kind::hardBreak:
            appendRun(out, node.text, intent | Intent::lineBreak, link);
            return;
        case Kind::emphasis:
            inner |= Intent::emphasized;
            break;
        case Kind::strong:
            inner |= Intent::stronglyEmphasized;
            break;
        case Kind::strike:
            inner |= Intent::strikethrough;
            break;
        case Kind::link: {
            const QUrl url(node.url);
            // A target that QUrl does not accept loses its link but keeps its text. This includes
            // the empty target of "[a]()".
            innerLink = url.isValid() ? std::optional<QUrl>(url) : std::nullopt;
            break;
        }
        case Kind::root:
        // An image adds nothing of its own: its description is written with the surrounding flags
        // and link, and its url is not used.
        case Kind::image:
            break;
        }
        for (int child = node.first; child >= 0; child = m_nodes[child].next)
            flatten(child, inner, innerLink, out);
    }

    // A view, not a copy: the source must stay alive while the parser runs. The result holds its
    // own characters.
    QStringView m_s;
    qsizetype m_pos = 0;
    std::vector<Node> m_nodes;
    std::vector<Delimiter> m_delimiters;
    int m_delimiterTop = -1;
    std::vector<Bracket> m_brackets;
    int m_bracketTop = -1;
    bool m_backticksIndexed = false;
    // Start positions by run length, in ascending order because the text is indexed from left to
    // right; the cursor lookup relies on that order.
    std::map<qsizetype, std::vector<qsizetype>> m_backtickRuns;
    std::map<qsizetype, qsizetype> m_backtickCursor;
    // For a search string, the position from which it is known not to occur again.
    QHash<QString, qsizetype> m_failedSearches;
};

} // namespace

// Works on a fresh parser per call, so nothing parsed carries over from one text to the next.
AttributedText read(QStringView markdown)
{
    return Parser(markdown).run();
}

// `at` must be a valid index. An '&' counts only when an entity could follow, so "a & b" needs no
// escape. '!' is missing on purpose of the rule: escaping the '[' after it is enough to prevent an
// image.
bool startsInlineSyntax(QStringView text, qsizetype at)
{
    const QChar c = text[at];
    if (c == u'&')
        return at + 1 < text.size() && (text[at + 1] == u'#' || text[at + 1].isLetterOrNumber());
    return QStringView(u"\\`*_~[]<").contains(c);
}

// Puts a backslash before characters that could start syntax, which read() then takes away: "a*b"
// becomes "a\*b". Spaces and line feeds pass unchanged, so read() still turns line ends into
// breaks.
QString literal(QStringView text)
{
    QString out;
    // Leaves room for one escape per 16 characters; text with more of them makes the string grow
    // as usual.
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (startsInlineSyntax(text, i))
            out += u'\\';
        out += text[i];
    }
    return out;
}

} // namespace oravel::InlineMarkdown
