/*
 * Appends compact JSON to one byte array as the calls come, without going back over what is
 * written. Two flags shared by keys, values and containers tell separate() whether a comma is due
 * before the next item. Strings pass through writeString, which chooses an escape or UTF-8 for
 * each UTF-16 unit. A refused number adds no bytes but sets a flag, so a caller can write to the
 * end and learn of it once, from take().
 */
#include "model/JsonWriter.h"

#include <QChar>
#include <QLocale>
#include <charconv>
#include <cmath>
#include <utility>

namespace oravel::json {
namespace {

// Qt stores an integral double as an integer when the integer carries no
// more precision than the double: up to 2^53 either side.
constexpr double largestExactInteger = 9007199254740992.0;

char hexDigit(unsigned digit)
{
    return static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
}

char *writeUnitEscape(char *out, char16_t unit)
{
    *out++ = '\\';
    *out++ = 'u';
    // Highest four bits first, so 0x001f keeps its leading zeros and comes out as 001f.
    for (int shift = 12; shift >= 0; shift -= 4)
        *out++ = hexDigit((unit >> shift) & 0xf);
    return out;
}

char *writeAsciiEscape(char *out, char16_t unit)
{
    char shortForm = 0;
    switch (unit) {
    case u'"':
        shortForm = '"';
        break;
    case u'\\':
        shortForm = '\\';
        break;
    case u'\b':
        shortForm = 'b';
        break;
    case u'\f':
        shortForm = 'f';
        break;
    case u'\n':
        shortForm = 'n';
        break;
    case u'\r':
        shortForm = 'r';
        break;
    case u'\t':
        shortForm = 't';
        break;
    default:
        return writeUnitEscape(out, unit);
    }
    *out++ = '\\';
    *out++ = shortForm;
    return out;
}

// Needs a point of 0x80 or above, which writeString sees to. U+00E9 becomes 0xc3 from its top bits
// and 0xa9 from its low six.
char *writeUtf8(char *out, char32_t point)
{
    if (point < 0x800) {
        *out++ = static_cast<char>(0xc0 | (point >> 6));
    } else if (point < 0x10000) {
        *out++ = static_cast<char>(0xe0 | (point >> 12));
        *out++ = static_cast<char>(0x80 | ((point >> 6) & 0x3f));
    } else {
        *out++ = static_cast<char>(0xf0 | (point >> 18));
        *out++ = static_cast<char>(0x80 | ((point >> 12) & 0x3f));
        *out++ = static_cast<char>(0x80 | ((point >> 6) & 0x3f));
    }
    *out++ = static_cast<char>(0x80 | (point & 0x3f));
    return out;
}

} // namespace

Writer::Writer(qsizetype expectedSize)
{
    m_bytes.reserve(expectedSize);
}

// In {"a":1,"b":2} the key a finds m_first set and gets no comma, the value 1 uses up m_afterKey,
// and the key b finds m_first cleared and gets one.
void Writer::separate()
{
    if (std::exchange(m_afterKey, false))
        return;
    if (!std::exchange(m_first, false))
        m_bytes += ',';
}

void Writer::beginObject()
{
    separate();
    m_bytes += '{';
    m_first = true;
}

void Writer::endObject()
{
    m_bytes += '}';
    // The closed object was itself an item of the container around it, so whatever follows there
    // needs a comma. This lets one flag serve all depths without a stack.
    m_first = false;
}

void Writer::beginArray()
{
    separate();
    m_bytes += '[';
    m_first = true;
}

void Writer::endArray()
{
    m_bytes += ']';
    m_first = false;
}

void Writer::key(QLatin1StringView name)
{
    separate();
    m_bytes += '"';
    m_bytes.append(name.data(), name.size());
    m_bytes += "\":";
    m_afterKey = true;
}

void Writer::value(QStringView text)
{
    separate();
    writeString(text);
}

void Writer::value(qint64 number)
{
    separate();
    // The longest value, -9223372036854775808, takes 20 characters. to_chars adds no terminator,
    // so the length comes from its end pointer.
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    m_bytes.append(digits, end - digits);
}

void Writer::value(quint64 number)
{
    separate();
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
    m_bytes.append(digits, end - digits);
}

void Writer::value(double number)
{
    if (!std::isfinite(number)) {
        refuse();
        return;
    }
    // 3.0 is written as 3. The integer overload calls separate() itself, so calling it before this
    // branch could add a second comma.
    if (std::trunc(number) == number && std::abs(number) <= largestExactInteger) {
        value(static_cast<qint64>(number));
        return;
    }
    separate();
    m_bytes += QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
}

void Writer::value(bool flag)
{
    separate();
    m_bytes += flag ? "true" : "false";
}

// As Qt escapes: quotes, backslashes and control characters, and a surrogate
// without its partner as \uXXXX; everything else as UTF-8.
void Writer::writeString(QStringView text)
{
    constexpr qsizetype widestUnit = 6; // \uXXXX
    const qsizetype start = m_bytes.size();
    // Room for the worst case lets the loop write through a bare pointer: a unit takes at most six
    // bytes as an escape or three as UTF-8, and a surrogate pair takes four. The last resize cuts
    // off the rest.
    m_bytes.resize(start + 2 + text.size() * widestUnit);
    char *const begin = m_bytes.data();
    char *out = begin + start;
    *out++ = '"';
    const char16_t *unit = text.utf16();
    const char16_t *const end = unit + text.size();
    while (unit != end) {
        const char16_t u = *unit++;
        if (u >= 0x20 && u < 0x80 && u != u'"' && u != u'\\')
            *out++ = static_cast<char>(u);
        else if (u < 0x80)
            out = writeAsciiEscape(out, u);
        else if (!QChar::isSurrogate(u))
            out = writeUtf8(out, u);
        else if (QChar::isHighSurrogate(u) && unit != end && QChar::isLowSurrogate(*unit))
            out = writeUtf8(out, QChar::surrogateToUcs4(u, *unit++));
        else
            out = writeUnitEscape(out, u);
    }
    *out++ = '"';
    m_bytes.resize(out - begin);
}

std::optional<QByteArray> Writer::take()
{
    if (m_refused)
        return std::nullopt;
    return std::exchange(m_bytes, {});
}

} // namespace oravel::json
