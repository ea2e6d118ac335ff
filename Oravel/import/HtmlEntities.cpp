#include "import/HtmlEntities.h"

#include "import/HtmlEntityTable.h"
#include "model/UnicodeText.h"

#include <algorithm>
#include <array>
#include <span>
#include <type_traits>

namespace oravel::TextPipeline {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;
constexpr qsizetype longestEntityName = 32;

bool isAsciiAlphanumeric(QChar c)
{
    return UnicodeText::isAsciiDigit(c) || UnicodeText::isAsciiLetter(c);
}

int digitValue(QChar c, bool hex)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (hex && u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (hex && u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// What browsers make of the code points 0x80 to 0x9F in a numeric reference (Windows-1252).
char32_t c1Replacement(char32_t value)
{
    static constexpr std::array<char16_t, 32> table { 0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020,
        0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D, 0x017D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C,
        0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178 };
    return table[value - 0x80];
}

void appendCodePoint(DecodedEntity &decoded, char32_t value)
{
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        value = replacementCharacter;
    else if (value >= 0x80 && value <= 0x9F)
        value = c1Replacement(value);
    if (QChar::requiresSurrogates(value)) {
        decoded.units[size_t(decoded.size++)] = QChar::highSurrogate(value);
        decoded.units[size_t(decoded.size++)] = QChar::lowSurrogate(value);
    } else {
        decoded.units[size_t(decoded.size++)] = char16_t(value);
    }
}

// The entries whose names start with each ASCII character, so that a lookup
// searches only those.
std::span<const HtmlEntity> entitiesStartingWith(char first)
{
    using Table = std::remove_cvref_t<decltype(htmlEntities())>;
    static const std::array<std::span<const HtmlEntity>, 128> buckets = [] {
        const Table &table = htmlEntities();
        std::array<std::span<const HtmlEntity>, 128> made {};
        for (auto begin = table.begin(); begin != table.end();) {
            const char c = begin->name.front();
            const auto end
                = std::find_if(begin, table.end(), [c](const HtmlEntity &e) { return e.name.front() != c; });
            made[size_t(static_cast<unsigned char>(c) & 0x7F)] = std::span<const HtmlEntity>(begin, end);
            begin = end;
        }
        return made;
    }();
    return buckets[size_t(static_cast<unsigned char>(first) & 0x7F)];
}

struct Reference {
    qsizetype length = 0; // from the "&"; 0 when no reference starts there
    char32_t first = 0;
    char32_t second = 0;
};

// "&#" digits, or "&#x" hexadecimal digits, and an optional ";".
Reference numericReference(QStringView text, qsizetype at)
{
    qsizetype p = at + 2;
    const bool hex = p < text.size() && (text[p] == u'x' || text[p] == u'X');
    if (hex)
        ++p;
    const qsizetype digitsStart = p;
    char32_t value = 0;
    for (int digit; p < text.size() && (digit = digitValue(text[p], hex)) >= 0; ++p)
        value = std::min<char32_t>(0x110000, value * (hex ? 16 : 10) + char32_t(digit));
    if (p == digitsStart)
        return {};
    if (p < text.size() && text[p] == u';')
        ++p;
    return { p - at, value, 0 };
}

// The longest named reference at `at`.
Reference namedReference(QStringView text, qsizetype at, EntityPlace place)
{
    qsizetype end = at + 1;
    while (end < text.size() && end - at <= longestEntityName && isAsciiAlphanumeric(text[end]))
        ++end;
    if (end < text.size() && text[end] == u';')
        ++end;
    std::array<char, longestEntityName + 2> candidate {};
    for (qsizetype i = at + 1; i < end; ++i)
        candidate[size_t(i - at - 1)] = char(text[i].unicode());
    const std::span<const HtmlEntity> table = entitiesStartingWith(candidate[0]);
    for (qsizetype length = end - at - 1; length > 0; --length) {
        const std::string_view name(candidate.data(), size_t(length));
        const auto found = std::ranges::lower_bound(table, name, {}, &HtmlEntity::name);
        if (found == table.end() || found->name != name)
            continue;
        const qsizetype after = at + 1 + length;
        if (place == EntityPlace::attribute && name.back() != ';' && after < text.size()
            && (text[after] == u'=' || isAsciiAlphanumeric(text[after])))
            return {};
        if (name == "nbsp;" || name == "nbsp")
            return { length + 1, U' ', 0 };
        return { length + 1, found->first, found->second };
    }
    return {};
}

} // namespace

DecodedEntity htmlEntityAt(QStringView text, qsizetype at, EntityPlace place)
{
    const bool numeric = at + 1 < text.size() && text[at + 1] == u'#';
    const Reference reference = numeric ? numericReference(text, at) : namedReference(text, at, place);
    if (reference.length == 0)
        return {};
    DecodedEntity decoded { reference.length };
    appendCodePoint(decoded, reference.first);
    if (reference.second)
        appendCodePoint(decoded, reference.second);
    return decoded;
}

QString decodeHtmlEntities(QStringView text, EntityPlace place)
{
    QString out;
    out.reserve(text.size());
    qsizetype cursor = 0;
    for (qsizetype at = text.indexOf(u'&'); at >= 0; at = text.indexOf(u'&', at)) {
        const DecodedEntity entity = htmlEntityAt(text, at, place);
        if (entity.length == 0) {
            ++at;
            continue;
        }
        out += text.sliced(cursor, at - cursor);
        out += entity.text();
        at += entity.length;
        cursor = at;
    }
    out += text.sliced(cursor);
    return out;
}

} // namespace oravel::TextPipeline
