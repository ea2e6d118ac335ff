#pragma once

#include <QChar>
#include <QRegularExpression>
#include <QString>
#include <QStringView>
#include <QTextBoundaryFinder>
#include <memory>
#include <optional>

// Text units as the reading model counts them: characters are grapheme
// clusters, lengths UTF-16 units, byte limits UTF-8 bytes.
namespace oravel::UnicodeText {

// ASCII classes, as the Markdown and HTML grammars name them.
[[nodiscard]] constexpr bool isAsciiLetter(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}
[[nodiscard]] constexpr bool isAsciiDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}
// !"#$%&'()*+,-./:;<=>?@[\]^_`{|}~
[[nodiscard]] constexpr bool isAsciiPunctuation(char32_t c)
{
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60)
        || (c >= 0x7B && c <= 0x7E);
}
[[nodiscard]] constexpr bool isAsciiSpaceOrTab(char32_t c)
{
    return c == U' ' || c == U'\t';
}
[[nodiscard]] constexpr bool isAsciiLetter(QChar c)
{
    return isAsciiLetter(char32_t(c.unicode()));
}
[[nodiscard]] constexpr bool isAsciiDigit(QChar c)
{
    return isAsciiDigit(char32_t(c.unicode()));
}
[[nodiscard]] constexpr bool isAsciiAlnum(QChar c)
{
    return isAsciiLetter(c) || isAsciiDigit(c);
}
[[nodiscard]] constexpr bool isAsciiPunctuation(QChar c)
{
    return isAsciiPunctuation(char32_t(c.unicode()));
}
[[nodiscard]] constexpr bool isAsciiSpaceOrTab(QChar c)
{
    return isAsciiSpaceOrTab(char32_t(c.unicode()));
}

// Unicode space separators and U+0009; line breaks are not among them.
[[nodiscard]] bool isSpaceOrTab(char16_t c);
[[nodiscard]] QStringView trimSpacesAndTabs(QStringView text);

// The whitespace class of the patterns the text rules were written for, Unicode
// White_Space: tab, line feed, line tabulation, form feed, carriage return, next
// line (U+0085) and every separator (Z*).
[[nodiscard]] bool isNonAsciiPatternSpace(char16_t c);
[[nodiscard]] inline bool isPatternSpace(char16_t c)
{
    if (c < 0x80)
        return c == u' ' || (c >= u'\t' && c <= u'\r');
    return isNonAsciiPatternSpace(c);
}
// A regular expression with Unicode properties on, whose \\s is the whitespace class above.
[[nodiscard]] QRegularExpression regex(const QString &pattern, bool caseInsensitive = false);

// The characters that end a line for "." and "$" of those patterns:
// LF, VT, FF, CR, NEL, LS and PS.
[[nodiscard]] bool isLineTerminator(QChar c);

// What may follow the end of a line-anchored match: nothing, or one line
// terminator (CR LF counting as one), as "$" of those patterns allows.
[[nodiscard]] bool isLineEnd(QStringView rest);

// The first code point of a text, 0 for an empty one.
[[nodiscard]] char32_t firstCodePoint(QStringView text);

[[nodiscard]] qsizetype utf8Length(QStringView text);
[[nodiscard]] qsizetype characterCount(QStringView text);

// Grapheme boundaries of one text. The full analysis runs only where two
// characters may join; elsewhere every position is a boundary.
class CharacterBoundaries {
public:
    explicit CharacterBoundaries(QStringView text);
    ~CharacterBoundaries();
    CharacterBoundaries(const CharacterBoundaries &) = delete;
    CharacterBoundaries &operator=(const CharacterBoundaries &) = delete;

    [[nodiscard]] bool isBoundary(qsizetype position) const;
    // Position of the end of the character that starts at `position`.
    [[nodiscard]] qsizetype nextBoundary(qsizetype position) const;
    // True when [position, position + 1) is one whole character.
    [[nodiscard]] bool isWholeUnit(qsizetype position) const;

private:
    QTextBoundaryFinder &finder() const;
    // Whether a character from U+0900 up is in the text, so the finder may treat a line end
    // as part of a complex script's run.
    bool holdsComplexScript() const;

    QStringView m_text;
    mutable std::unique_ptr<QTextBoundaryFinder> m_finder;
    mutable std::optional<bool> m_holdsComplexScript;
};

} // namespace oravel::UnicodeText
