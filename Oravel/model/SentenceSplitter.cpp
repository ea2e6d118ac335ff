#include "model/SentenceSplitter.h"

#include "model/UnicodeText.h"

#include <array>
#include <initializer_list>

namespace oravel::TextPipeline {

using UnicodeText::CharacterBoundaries;
using UnicodeText::trimSpacesAndTabs;

namespace {

// Bit c set for the ASCII characters below 64 that a set holds.
constexpr quint64 lowAsciiMask(std::initializer_list<char16_t> characters)
{
    quint64 mask = 0;
    for (const char16_t c : characters)
        mask |= quint64(1) << c;
    return mask;
}

constexpr quint64 terminators = lowAsciiMask({u'.', u'!', u'?'});
constexpr quint64 asciiPatternSpaces = lowAsciiMask({u' ', u'\t', u'\n', u'\v', u'\f', u'\r'});

// Without branches: spaces and letters alternate in no pattern a branch
// predictor can follow, and these tests run on every character.
bool inLowAsciiSet(quint64 mask, char16_t c)
{
    return (c < 64) & ((mask >> (c & 63)) & 1);
}

bool isTerminator(char16_t c)
{
    return inLowAsciiSet(terminators, c);
}

bool isCloser(char16_t c)
{
    return c == u'"' || c == u'\'' || c == u')' || c == u'\u201D' || c == u']';
}

bool isQuoteOrParen(QChar c)
{
    return c == u'"' || c == u'\'' || c == u'(';
}

void appendTrimmed(QList<SentenceRange> &out, QStringView text, qsizetype start, qsizetype end)
{
    const QStringView piece = trimSpacesAndTabs(text.sliced(start, end - start));
    if (!piece.isEmpty())
        out.append({piece.data() - text.data(), piece.size()});
}

// True when every whitespace character is a space with no space before it:
// then trimming the ends is all that collapsing does.
bool hasOnlySingleSpaces(QStringView text)
{
    // One pass to the end with no early exit keeps the loop free of branches.
    bool previousSpace = false;
    bool other = false;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        const bool space = c < 0x80 ? inLowAsciiSet(asciiPatternSpaces, c) : UnicodeText::isNonAsciiPatternSpace(c);
        other |= space & ((c != u' ') | previousSpace);
        previousSpace = space;
    }
    return !other;
}

} // namespace

const QSet<QString> &sentenceAbbreviations()
{
    static const QSet<QString> words{
        u"dr"_qs, u"mr"_qs,  u"mrs"_qs, u"ms"_qs,  u"prof"_qs, u"sr"_qs,  u"jr"_qs,  u"st"_qs,  u"vs"_qs,
        u"e.g"_qs, u"i.e"_qs, u"etc"_qs, u"fig"_qs, u"no"_qs,   u"vol"_qs, u"pp"_qs, u"u.s"_qs, u"u.k"_qs,
    };
    return words;
}

namespace {

// Most words end a sentence, so an ASCII word is lower-cased in place rather
// than into a new string.
bool isAbbreviation(QStringView word)
{
    static constexpr qsizetype longestAbbreviation = 4;
    if (word.size() > longestAbbreviation)
        return false;
    std::array<char16_t, longestAbbreviation> lower{};
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t c = word[i].unicode();
        if (c >= 0x80)
            return sentenceAbbreviations().contains(word.toString().toLower());
        lower[i] = c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
    }
    return sentenceAbbreviations().contains(
        QString::fromRawData(reinterpret_cast<const QChar *>(lower.data()), word.size()));
}

} // namespace

QString collapseWhitespace(const QString &text)
{
    if (hasOnlySingleSpaces(text)) {
        const QStringView trimmed = trimSpacesAndTabs(text);
        return trimmed.size() == text.size() ? text : trimmed.toString();
    }
    QString out(text.size(), Qt::Uninitialized);
    QChar *write = out.data();
    bool inSpace = false;
    for (QChar c : text) {
        if (UnicodeText::isPatternSpace(c.unicode())) {
            inSpace = true;
            continue;
        }
        if (inSpace)
            *write++ = u' ';
        inSpace = false;
        *write++ = c;
    }
    if (inSpace)
        *write++ = u' ';
    out.truncate(write - out.constData());
    const QStringView trimmed = trimSpacesAndTabs(out);
    return trimmed.size() == out.size() ? out : trimmed.toString();
}

QList<SentenceRange> sentenceRanges(QStringView text)
{
    QList<SentenceRange> out;
    const CharacterBoundaries boundaries(text);
    const qsizetype n = text.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = text[i].unicode();
        if (!isTerminator(c) || !boundaries.isWholeUnit(i)) {
            ++i;
            continue;
        }
        qsizetype next = i + 1;
        while (next < n && isCloser(text[next].unicode()) && boundaries.isWholeUnit(next))
            ++next;
        i = next;
        if (next < n && !(text[next] == u' ' && boundaries.isWholeUnit(next)))
            continue;
        if (c == u'.' && endsWithAbbreviation(text.sliced(start, next - start)))
            continue;
        appendTrimmed(out, text, start, next);
        start = next;
    }
    appendTrimmed(out, text, start, n);
    return out;
}

QStringList splitSentences(QStringView text)
{
    QStringList out;
    for (const SentenceRange &range : sentenceRanges(text))
        out.append(text.sliced(range.start, range.length).toString());
    return out;
}

bool endsWithAbbreviation(QStringView sentence)
{
    const QStringView trimmed = trimSpacesAndTabs(sentence);
    if (trimmed.isEmpty())
        return false;
    // Only the last word matters, so look no further back than its start:
    // the guard stays proportional to that word, not to the sentence.
    QStringView word = trimmed.sliced(trimmed.lastIndexOf(u' ') + 1);
    const CharacterBoundaries boundaries(word);
    qsizetype lastStart = word.size() - 1;
    while (lastStart > 0 && !boundaries.isBoundary(lastStart))
        --lastStart;
    word = word.first(lastStart);
    while (!word.isEmpty() && isQuoteOrParen(word.front()))
        word = word.sliced(1);
    while (!word.isEmpty() && isQuoteOrParen(word.back()))
        word.chop(1);
    if (isAbbreviation(word))
        return true;
    // Lower-casing keeps a single letter a single letter.
    return !word.isEmpty() && UnicodeText::characterCount(word) == 1 && QChar::isLetter(UnicodeText::firstCodePoint(word));
}

} // namespace oravel::TextPipeline
