#include "model/UnicodeText.h"

#include <QChar>

namespace oravel::UnicodeText {

bool isSpaceOrTab(char16_t c)
{
    return c == u'\t' || QChar::category(c) == QChar::Separator_Space;
}

QStringView trimSpacesAndTabs(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text[begin].unicode()))
        ++begin;
    while (end > begin && isSpaceOrTab(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

bool isNonAsciiPatternSpace(char16_t c)
{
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
    QString translated;
    translated.reserve(pattern.size() + 16);
    bool inClass = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\\' && i + 1 < pattern.size()) {
            const QChar escaped = pattern[++i];
            if (escaped == u's')
                translated.append(inClass ? u"\\t\\n\\f\\r\\p{Z}"_qs : u"[\\t\\n\\f\\r\\p{Z}]"_qs);
            else
                translated.append(c).append(escaped);
            continue;
        }
        if (c == u'[')
            inClass = true;
        else if (c == u']')
            inClass = false;
        translated.append(c);
    }
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (caseInsensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(translated, options);
}

bool isLineEnd(QStringView rest)
{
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
    if (text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    return text[0].unicode();
}

qsizetype utf8Length(QStringView text)
{
    qsizetype bytes = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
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
    if (!m_finder)
        m_finder = std::make_unique<QTextBoundaryFinder>(QTextBoundaryFinder::Grapheme, m_text.data(),
                                                         m_text.size());
    return *m_finder;
}

namespace {

bool isHangul(char16_t c)
{
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0xA960 && c <= 0xA97F) || (c >= 0xAC00 && c <= 0xD7FF);
}

bool isMark(char16_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// Every rule that keeps two characters together needs the second to be a
// mark, a joiner or a half-width sound mark, or the first to be a format
// character (prepended marks), a joiner, a mark or CR; or both to be Hangul, or
// outside the BMP (regional indicators, emoji).
bool mayJoin(char16_t before, char16_t after)
{
    if (QChar::isSurrogate(before) || QChar::isSurrogate(after) || (isHangul(before) && isHangul(after)))
        return true;
    if (before == u'\r' || before == 0x200D || before == 0x0D4E || QChar::category(before) == QChar::Other_Format)
        return true;
    if (after == 0x200C || after == 0x200D || after == 0xFF9E || after == 0xFF9F)
        return true;
    // A mark before covers conjuncts joined by a virama.
    return isMark(before) || isMark(after);
}

} // namespace

bool CharacterBoundaries::isBoundary(qsizetype position) const
{
    if (position <= 0 || position >= m_text.size())
        return true;
    const char16_t before = m_text[position - 1].unicode();
    const char16_t after = m_text[position].unicode();
    if (before < 0x300 && after < 0x300)
        return !(before == u'\r' && after == u'\n');
    if (!mayJoin(before, after))
        return true;
    QTextBoundaryFinder &f = finder();
    f.setPosition(position);
    return f.isAtBoundary();
}

qsizetype CharacterBoundaries::nextBoundary(qsizetype position) const
{
    qsizetype next = position + 1;
    while (next < m_text.size() && !isBoundary(next))
        ++next;
    return std::min(next, m_text.size());
}

bool CharacterBoundaries::isWholeUnit(qsizetype position) const
{
    return position < m_text.size() && isBoundary(position) && isBoundary(position + 1);
}

} // namespace oravel::UnicodeText
