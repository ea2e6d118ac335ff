/*
 * Classifies spaces and line ends, measures text in UTF-8 bytes and in grapheme clusters, and
 * finds cluster boundaries. CharacterBoundaries keeps a view of one text and builds its
 * QTextBoundaryFinder only at the first position that the cheap checks in isBoundary cannot
 * settle. characterCount walks a text through nextBoundary, which asks isBoundary about one
 * position after another.
 */
#include "model/UnicodeText.h"

#include <QChar>
#include <algorithm>
#include <unicode/uchar.h>

namespace oravel::UnicodeText {

bool isSpaceOrTab(char16_t c)
{
    if (c < 0x80)
        return c == u' ' || c == u'\t';
    // Beyond ASCII this takes in characters such as the no-break space U+00A0.
    return QChar::category(c) == QChar::Separator_Space;
}

QStringView trimSpacesAndTabs(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // On a text of spaces alone this loop moves begin up to end, the second loop does not run, and
    // the result is empty. The result is a view into the caller's text, which must outlive it.
    while (begin < end && isSpaceOrTab(text[begin].unicode()))
        ++begin;
    while (end > begin && isSpaceOrTab(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

bool isNonAsciiPatternSpace(char16_t c)
{
    // U+0085 has the category of a control character, so the switch below would miss it.
    if (c == 0x85)
        return true;
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QRegularExpression regex(const QString &pattern, bool caseInsensitive)
{
    // With Unicode properties, PCRE's \s is White_Space already.
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (caseInsensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(pattern, options);
}

bool isLineEnd(QStringView rest)
{
    // CR LF is two units long and needs its own test; two line feeds in a row are not a line end.
    return rest.isEmpty() || rest == u"\r\n" || (rest.size() == 1 && isLineTerminator(rest[0]));
}

bool isLineTerminator(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u'\u0085':
    case u'\u2028':
    case u'\u2029':
        return true;
    default:
        return false;
    }
}

char32_t firstCodePoint(QStringView text)
{
    if (text.isEmpty())
        return 0;
    // The pair D83D DE00 gives U+1F600. A lone surrogate falls through and is returned as its own
    // value.
    if (text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    return text[0].unicode();
}

qsizetype utf8Length(QStringView text)
{
    qsizetype bytes = 0;
    const qsizetype n = text.size();
    // The letters a and é, the euro sign and an emoji pair count 1 + 2 + 3 + 4 = 10 bytes from
    // five UTF-16 units.
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            // Skips the low half, which would otherwise be counted again as three bytes.
            ++i;
        } else {
            bytes += 3; // BMP, or a lone surrogate written as U+FFFD
        }
    }
    return bytes;
}

qsizetype characterCount(QStringView text)
{
    const CharacterBoundaries boundaries(text);
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); i = boundaries.nextBoundary(i))
        ++count;
    return count;
}

CharacterBoundaries::CharacterBoundaries(QStringView text)
    : m_text(text)
{
}

CharacterBoundaries::~CharacterBoundaries() = default;

QTextBoundaryFinder &CharacterBoundaries::finder() const
{
    // The finder reads the viewed characters in place, so the text must outlive this object. This
    // cache and m_holdsComplexScript change inside const methods, so one object must not be used
    // from two threads at once.
    if (!m_finder)
        m_finder = std::make_unique<QTextBoundaryFinder>(
            QTextBoundaryFinder::Grapheme, m_text.data(), m_text.size());
    return *m_finder;
}

namespace {

// Characters whose grapheme-break property is Other join only through their
// neighbour's rules, so the full analysis runs only where one of the two has
// another property (extend, spacing mark, prepend, joiner, Hangul syllable
// parts, regional indicators and CR). Surrogates always take the full analysis.
bool takesPartInJoins(char16_t c)
{
    if (QChar::isSurrogate(c))
        return true;
    switch (u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK)) {
    case U_GCB_OTHER:
    case U_GCB_CONTROL:
    case U_GCB_LF:
        return false;
    default:
        return true;
    }
}

bool mayJoin(char16_t before, char16_t after)
{
    // One side is enough: a plain e joins a following U+0301 although e has no joining property
    // itself.
    return takesPartInJoins(before) || takesPartInJoins(after);
}

} // namespace

bool CharacterBoundaries::holdsComplexScript() const
{
    if (!m_holdsComplexScript) {
        constexpr char16_t firstComplexScript = 0x0900;
        // The text is scanned at most once, and only when a CR LF pair is asked about.
        m_holdsComplexScript
            = std::ranges::any_of(m_text, [](QChar c) { return c.unicode() >= firstComplexScript; });
    }
    return *m_holdsComplexScript;
}

bool CharacterBoundaries::isBoundary(qsizetype position) const
{
    // Both ends count as boundaries, and this test also keeps the two reads below inside the text.
    if (position <= 0 || position >= m_text.size())
        return true;
    const char16_t before = m_text[position - 1].unicode();
    const char16_t after = m_text[position].unicode();
    // Combining marks start at U+0300, so below it CR LF is the only pair that can form one
    // character.
    if (before < 0x300 && after < 0x300) {
        if (before != u'\r' || after != u'\n')
            return true;
        // CR LF is one character, except where the finder's rules for a complex script
        // (Indic, Thai, Tibetan, Myanmar, Khmer) take the line end into their run.
        if (!holdsComplexScript())
            return false;
    } else if (!mayJoin(before, after)) {
        return true;
    }
    QTextBoundaryFinder &f = finder();
    f.setPosition(position);
    return f.isAtBoundary();
}

qsizetype CharacterBoundaries::nextBoundary(qsizetype position) const
{
    qsizetype next = position + 1;
    // For e, U+0301, x the call from 0 finds no boundary at 1 and returns 2.
    while (next < m_text.size() && !isBoundary(next))
        ++next;
    // Keeps the result within the text when the position is already at or past its end.
    return std::min(next, m_text.size());
}

bool CharacterBoundaries::isWholeUnit(qsizetype position) const
{
    return position < m_text.size() && isBoundary(position) && isBoundary(position + 1);
}

} // namespace oravel::UnicodeText
