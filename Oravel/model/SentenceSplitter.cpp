#include "model/SentenceSplitter.h"

#include "model/UnicodeText.h"

#include <algorithm>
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

constexpr quint64 asciiTerminators = lowAsciiMask({ u'.', u'!', u'?' });
constexpr quint64 asciiPatternSpaces = lowAsciiMask({ u' ', u'\t', u'\n', u'\v', u'\f', u'\r' });

// Without branches: spaces and letters alternate in no pattern a branch
// predictor can follow, and these tests run on every character.
bool inLowAsciiSet(quint64 mask, char16_t c)
{
    return (c < 64) & ((mask >> (c & 63)) & 1);
}

enum class Terminator {
    none,
    fullStop, // "." with the guards for abbreviations, initials and numbers
    spaced, // ends a sentence when a space or the end follows
    unspaced, // CJK: ends a sentence whatever follows, as that text has no spaces
};

constexpr char16_t fullwidthFullStop = u'\uFF0E';

Terminator nonAsciiTerminator(char16_t c)
{
    switch (c) {
    case u'\u0964': // Devanagari danda
    case u'\u0965': // double danda
    case u'\u061F': // Arabic question mark
    case u'\u06D4': // Arabic full stop
        return Terminator::spaced;
    case u'\u3002': // ideographic full stop
    case u'\uFF01': // fullwidth exclamation mark
    case u'\uFF1F': // fullwidth question mark
    case fullwidthFullStop:
        return Terminator::unspaced;
    default:
        return Terminator::none;
    }
}

// The test that every character takes, without branches: the first terminator beyond
// ASCII is U+061F, and the characters from there on are looked at one by one.
bool mayTerminate(char16_t c)
{
    return inLowAsciiSet(asciiTerminators, c) | (c >= u'\u061F');
}

Terminator terminatorOf(char16_t c)
{
    if (c < 0x80) {
        if (!inLowAsciiSet(asciiTerminators, c))
            return Terminator::none;
        return c == u'.' ? Terminator::fullStop : Terminator::spaced;
    }
    return nonAsciiTerminator(c);
}

// Quotation marks, and the closing brackets and final quotation marks of every script.
bool isCloser(char16_t c)
{
    if (c < 0x80)
        return c == u'"' || c == u'\'' || c == u')' || c == u']' || c == u'}';
    const QChar::Category category = QChar::category(c);
    return category == QChar::Punctuation_Close || category == QChar::Punctuation_FinalQuote;
}

bool isQuoteOrParen(QChar c)
{
    return c == u'"' || c == u'\'' || c == u'(';
}

// A section or list number alone, "2." or "2.1.", ending in the full stop just taken: that
// full stop ends no sentence.
bool endsSectionNumber(QStringView sentence)
{
    if (sentence.size() < 2 || !sentence[sentence.size() - 2].isDigit())
        return false;
    const QStringView trimmed = trimSpacesAndTabs(sentence);
    if (trimmed.isEmpty() || !trimmed.front().isDigit())
        return false;
    // The scan stops at the first other character, so a sentence costs its first word.
    return std::ranges::all_of(
        trimmed, [](QChar c) { return c.isDigit() || c == u'.' || c == fullwidthFullStop; });
}

void appendTrimmed(QList<SentenceRange> &out, QStringView text, qsizetype start, qsizetype end)
{
    const QStringView piece = trimSpacesAndTabs(text.sliced(start, end - start));
    if (!piece.isEmpty())
        out.append({ piece.data() - text.data(), piece.size() });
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
        const bool space
            = c < 0x80 ? inLowAsciiSet(asciiPatternSpaces, c) : UnicodeText::isNonAsciiPatternSpace(c);
        other |= space & ((c != u' ') | previousSpace);
        previousSpace = space;
    }
    return !other;
}

} // namespace

const QSet<QString> &sentenceAbbreviations()
{
    static const QSet<QString> words {
        u"dr"_qs,
        u"mr"_qs,
        u"mrs"_qs,
        u"ms"_qs,
        u"prof"_qs,
        u"sr"_qs,
        u"jr"_qs,
        u"st"_qs,
        u"vs"_qs,
        u"e.g"_qs,
        u"i.e"_qs,
        u"etc"_qs,
        u"fig"_qs,
        u"no"_qs,
        u"vol"_qs,
        u"pp"_qs,
        u"u.s"_qs,
        u"u.k"_qs,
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
    std::array<char16_t, longestAbbreviation> lower {};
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

namespace {

// One scan of a collapsed text, cutting it after each terminator that ends a sentence.
class SentenceScan {
public:
    explicit SentenceScan(QStringView text)
        : m_text(text)
        , m_boundaries(text)
    {
    }

    QList<SentenceRange> run()
    {
        const qsizetype n = m_text.size();
        qsizetype i = 0;
        while ((i = nextCandidate(m_text, i)) < n) {
            const Terminator kind = terminatorOf(m_text[i].unicode());
            if (kind == Terminator::none || !m_boundaries.isWholeUnit(i)) {
                ++i;
                continue;
            }
            const qsizetype next = endOfClosing(i, kind);
            if (endsSentence(i, next, kind)) {
                appendTrimmed(m_out, m_text, m_start, next);
                m_start = next;
            }
            i = next;
        }
        appendTrimmed(m_out, m_text, m_start, n);
        return std::move(m_out);
    }

private:
    // The first position from `from` on that may hold a terminator; a loop of its own on
    // locals, as it runs over every character.
    static qsizetype nextCandidate(QStringView text, qsizetype from)
    {
        const qsizetype n = text.size();
        while (from < n && !mayTerminate(text[from].unicode()))
            ++from;
        return from;
    }

    bool isWholeCloser(qsizetype at) const
    {
        return at < m_text.size() && isCloser(m_text[at].unicode()) && m_boundaries.isWholeUnit(at);
    }

    bool isWholeSpace(qsizetype at) const
    {
        return at < m_text.size() && m_text[at] == u' ' && m_boundaries.isWholeUnit(at);
    }

    // Past the closing characters after the terminator at `at`; a CJK terminator also takes
    // the terminators that follow it. Closers set off by a space, as French writes « … ! »,
    // are taken too, unless a letter or digit follows them: then they open what comes next.
    qsizetype endOfClosing(qsizetype at, Terminator kind) const
    {
        qsizetype next = at + 1;
        const auto takes = [&](qsizetype p) {
            return isWholeCloser(p)
                || (kind == Terminator::unspaced && p < m_text.size()
                    && terminatorOf(m_text[p].unicode()) != Terminator::none && m_boundaries.isWholeUnit(p));
        };
        while (takes(next))
            ++next;
        // Cheap tests first: most sentences end in a terminator, a space and a letter.
        if (next + 1 >= m_text.size() || m_text[next] != u' ' || !isCloser(m_text[next + 1].unicode())
            || !isWholeSpace(next) || !isWholeCloser(next + 1))
            return next;
        qsizetype spaced = next + 1;
        while (isWholeCloser(spaced))
            ++spaced;
        if (spaced < m_text.size() && QChar::isLetterOrNumber(m_text[spaced].unicode()))
            return next;
        return spaced;
    }

    bool endsSentence(qsizetype at, qsizetype next, Terminator kind) const
    {
        const QStringView sentence = m_text.sliced(m_start, next - m_start);
        if (kind == Terminator::unspaced) {
            // "３．５" is a number, "１．" a section's.
            if (m_text[at] != fullwidthFullStop || next != at + 1)
                return true;
            const bool betweenDigits
                = at > 0 && m_text[at - 1].isDigit() && next < m_text.size() && m_text[next].isDigit();
            return !betweenDigits && !endsSectionNumber(sentence);
        }
        if (next < m_text.size() && !isWholeSpace(next))
            return false;
        if (kind != Terminator::fullStop)
            return true;
        return !endsWithAbbreviation(sentence) && !(next == at + 1 && endsSectionNumber(sentence));
    }

    QStringView m_text;
    CharacterBoundaries m_boundaries;
    QList<SentenceRange> m_out;
    qsizetype m_start = 0;
};

} // namespace

QList<SentenceRange> sentenceRanges(QStringView text)
{
    return SentenceScan(text).run();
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
    return !word.isEmpty() && UnicodeText::characterCount(word) == 1
        && QChar::isLetter(UnicodeText::firstCodePoint(word));
}

} // namespace oravel::TextPipeline
