/*
 * Reads a JSON document from a source that delivers pieces, or from text in memory, and hands out
 * one value at a time instead of building a tree. The caller asks nextMember or nextElement for
 * the next value, then reads it or leaves it to be skipped. m_pending records that such a value is
 * waiting, and m_frames which containers are open. The first error sticks and makes later reads
 * give up, so a caller can check once, in finish. Integers above the signed range take the same
 * marked form as from parseDocument.
 */
#include "model/JsonReader.h"

#include "model/JsonCoding.h"

#include <cmath>

namespace oravel::json {
namespace {

constexpr qsizetype pieceSize = 64 * 1024;
// Qt's parser refuses a document with more containers open at once.
constexpr std::size_t nestingLimit = 1024;

bool isDigit(int byte)
{
    return byte >= '0' && byte <= '9';
}

int hexDigit(int byte)
{
    if (isDigit(byte))
        return byte - '0';
    if (byte >= 'a' && byte <= 'f')
        return byte - 'a' + 10;
    if (byte >= 'A' && byte <= 'F')
        return byte - 'A' + 10;
    return -1;
}

// Up to 18 digits always fit a signed 64-bit integer.
std::optional<qint64> shortInteger(QByteArrayView token)
{
    const bool negative = token.startsWith('-');
    const QByteArrayView digits = negative ? token.sliced(1) : token;
    // Tokens of 19 or more digits are left to the conversions in readNumber; the largest taken
    // here, 999999999999999999, is below 2^63.
    if (digits.isEmpty() || digits.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (const char digit : digits) {
        if (!isDigit(digit))
            return std::nullopt;
        value = value * 10 + (digit - '0');
    }
    return negative ? -value : value;
}

bool allDigits(QByteArrayView token)
{
    return !token.isEmpty() && std::ranges::all_of(token, [](char c) { return isDigit(c); });
}

} // namespace

Reader::Reader(Source source)
    : m_source(std::move(source))
    , m_buffer(pieceSize, Qt::Uninitialized)
    , m_pending(true)
{
    m_data = m_buffer.constData();
}

// The text is read in place, so its bytes must stay alive while the reader is used. Setting
// m_exhausted from the start keeps m_source from being called.
Reader::Reader(QByteArrayView text)
    : m_data(text.data())
    , m_size(text.size())
    , m_exhausted(true)
    , m_pending(true)
{
}

void Reader::fail(QJsonParseError::ParseError error)
{
    // Only the first error counts, because a caller may report a general one after a more exact
    // one from deeper down, such as UnterminatedString after DocumentTooLarge.
    if (failed())
        return;
    m_error = error;
    m_errorOffset = m_consumed + m_position;
}

bool Reader::fill()
{
    if (m_exhausted || failed())
        return false;
    // The buffer is overwritten below, so all of it must have been read. Adding its length to
    // m_consumed keeps error offsets counted from the start of the document.
    m_consumed += m_size;
    m_position = 0;
    m_size = 0;
    const qsizetype got = m_source(m_buffer.data(), m_buffer.size());
    if (got <= 0) {
        m_exhausted = true;
        // A source refuses what is past its limit.
        if (got < 0)
            fail(QJsonParseError::DocumentTooLarge);
        return false;
    }
    m_size = got;
    return true;
}

int Reader::peekByte()
{
    if (m_position == m_size && !fill())
        return -1;
    // Through uchar, bytes from 0x80 up stay positive and cannot be mistaken for the -1 that marks
    // the end.
    return static_cast<uchar>(m_data[m_position]);
}

int Reader::nextByte()
{
    const int byte = peekByte();
    if (byte >= 0)
        ++m_position;
    return byte;
}

int Reader::nextNonSpace()
{
    if (!m_started) {
        m_started = true;
        // Qt skips a UTF-8 byte-order mark at the start of a document longer than the mark.
        while (!m_exhausted && m_size < 4) {
            // A source may deliver fewer bytes than asked, so the start is gathered until there
            // are four or the input ends.
            const qsizetype got = m_source(m_buffer.data() + m_size, m_buffer.size() - m_size);
            if (got < 0)
                fail(QJsonParseError::DocumentTooLarge);
            if (got <= 0)
                m_exhausted = true;
            else
                m_size += got;
        }
        if (m_size > 3 && QByteArrayView(m_data, 3) == "\xEF\xBB\xBF")
            m_position = 3;
    }
    for (;;) {
        const int byte = peekByte();
        if (byte != ' ' && byte != '\t' && byte != '\n' && byte != '\r')
            return byte;
        ++m_position;
    }
}

QJsonParseError Reader::error() const
{
    QJsonParseError error;
    error.error = m_error;
    error.offset = static_cast<int>(std::min<qint64>(m_errorOffset, std::numeric_limits<int>::max()));
    return error;
}

Reader::Kind Reader::peek()
{
    if (failed())
        return Kind::invalid;
    // Reading twice after one nextElement fails here. A successful peek leaves the value unread
    // and pending, so it may be repeated.
    if (!m_pending) {
        fail(QJsonParseError::IllegalValue);
        return Kind::invalid;
    }
    const int byte = nextNonSpace();
    // A document is an object or an array.
    if (m_frames.empty() && byte != '{' && byte != '[') {
        fail(QJsonParseError::IllegalValue);
        return Kind::invalid;
    }
    switch (byte) {
    case '{':
        return Kind::object;
    case '[':
        return Kind::array;
    case '"':
        return Kind::string;
    case 't':
    case 'f':
        return Kind::boolean;
    case 'n':
        return Kind::null;
    case '}':
    case ']':
        // A trailing comma ends up here: for [1,] nextElement steps over the comma, and the
        // bracket then stands where a value is due.
        fail(QJsonParseError::MissingObject);
        return Kind::invalid;
    case ',':
    case -1:
        // m_frames is not empty here, because at the top level only an opening bracket gets past
        // the test above.
        fail(m_frames.back().object ? QJsonParseError::IllegalValue : QJsonParseError::UnterminatedArray);
        return Kind::invalid;
    default:
        // Whatever else comes is read as a number, as Qt does.
        return Kind::number;
    }
}

bool Reader::open(bool object)
{
    if (m_frames.size() == nestingLimit) {
        fail(QJsonParseError::DeepNesting);
        return false;
    }
    // Callers have peeked, so the position is at the opening bracket. The container is no longer
    // pending once entered, and its first entry needs no comma before it.
    ++m_position;
    m_pending = false;
    m_frames.push_back({ object, true });
    return true;
}

bool Reader::beginObject()
{
    // Another kind of value gives false without an error and stays pending, so the caller can
    // still read it differently.
    return peek() == Kind::object && open(true);
}

bool Reader::beginArray()
{
    return peek() == Kind::array && open(false);
}

void Reader::settlePending()
{
    // Passes over a value the caller was offered but did not read, so members of no interest need
    // no call.
    if (m_pending && !failed())
        skipValue();
}

// Returns false at the closing brace and also on an error; failed() tells them apart. m_key holds
// the name only until another member is read, including one inside a nested or skipped object.
bool Reader::nextMember()
{
    settlePending();
    if (failed())
        return false;
    if (m_frames.empty() || !m_frames.back().object) {
        fail(QJsonParseError::UnterminatedObject);
        return false;
    }
    Frame &frame = m_frames.back();
    int byte = nextNonSpace();
    if (byte == '}') {
        ++m_position;
        m_frames.pop_back();
        return false;
    }
    if (!frame.first) {
        if (byte != ',') {
            fail(QJsonParseError::UnterminatedObject);
            return false;
        }
        ++m_position;
        byte = nextNonSpace();
        if (byte == '}') {
            fail(QJsonParseError::MissingObject);
            return false;
        }
    }
    if (byte != '"') {
        fail(QJsonParseError::UnterminatedObject);
        return false;
    }
    ++m_position;
    m_key.clear();
    if (!readStringInto(&m_key))
        return false;
    if (nextNonSpace() != ':') {
        fail(QJsonParseError::MissingNameSeparator);
        return false;
    }
    ++m_position;
    frame.first = false;
    m_pending = true;
    return true;
}

bool Reader::nextElement()
{
    settlePending();
    if (failed())
        return false;
    if (m_frames.empty() || m_frames.back().object) {
        fail(QJsonParseError::UnterminatedArray);
        return false;
    }
    Frame &frame = m_frames.back();
    const int byte = nextNonSpace();
    if (byte == ']') {
        ++m_position;
        m_frames.pop_back();
        return false;
    }
    if (!frame.first) {
        if (byte != ',') {
            fail(byte < 0 ? QJsonParseError::UnterminatedArray : QJsonParseError::MissingValueSeparator);
            return false;
        }
        ++m_position;
    }
    // Whether a value really follows is left to peek, which also reports input that ends after the
    // opening bracket.
    frame.first = false;
    m_pending = true;
    return true;
}

QString Reader::readString()
{
    if (peek() != Kind::string) {
        fail(QJsonParseError::IllegalValue);
        return {};
    }
    ++m_position;
    m_pending = false;
    m_text.clear();
    if (!readStringInto(&m_text))
        return {};
    // Built from the scratch text so that it holds no spare capacity.
    return QString(reinterpret_cast<const QChar *>(m_text.data()), static_cast<qsizetype>(m_text.size()));
}

// Starts after the opening quote and reads through the closing one. With a null `text`, as from
// skipValue, the characters are checked but not stored.
bool Reader::readStringInto(std::u16string *text)
{
    for (;;) {
        if (m_position == m_size && !fill()) {
            fail(QJsonParseError::UnterminatedString);
            return false;
        }
        const char *start = m_data + m_position;
        const char *end = m_data + m_size;
        const char *at = start;
        // Runs of plain ASCII are copied in one go. Escapes and longer UTF-8 sequences go through
        // nextByte, which refills the buffer, so they may be split between two pieces.
        while (at < end && *at != '"' && *at != '\\' && static_cast<uchar>(*at) < 0x80)
            ++at;
        if (text)
            text->append(start, at);
        m_position += at - start;
        if (at == end)
            continue;
        const int byte = nextByte();
        if (byte == '"')
            return true;
        if (!(byte == '\\' ? readEscape(text) : readUtf8(byte, text)))
            return false;
    }
}

bool Reader::readEscape(std::u16string *text)
{
    const int escaped = nextByte();
    char16_t unit = 0;
    switch (escaped) {
    case -1:
        fail(QJsonParseError::IllegalEscapeSequence);
        return false;
    case 'b':
        unit = 0x8;
        break;
    case 'f':
        unit = 0xc;
        break;
    case 'n':
        unit = 0xa;
        break;
    case 'r':
        unit = 0xd;
        break;
    case 't':
        unit = 0x9;
        break;
    case 'u':
        for (int i = 0; i < 4; ++i) {
            const int digit = hexDigit(nextByte());
            if (digit < 0) {
                fail(QJsonParseError::IllegalEscapeSequence);
                return false;
            }
            // For the digits 00e9 the unit goes 0, 0, 0xe, 0xe9. One escape is one UTF-16 unit, so
            // a character past U+FFFF takes two escapes, stored in turn.
            unit = static_cast<char16_t>(unit << 4 | digit);
        }
        break;
    default:
        // Any other escaped byte stands for itself, as Qt reads it.
        unit = static_cast<char16_t>(escaped);
        break;
    }
    if (text)
        text->push_back(unit);
    return true;
}

// A well-formed UTF-8 sequence after its lead byte: no overlong form, no
// surrogate, nothing past U+10FFFF.
bool Reader::readUtf8(int lead, std::u16string *text)
{
    int following = 0;
    char32_t point = 0;
    char32_t lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        following = 1;
        point = lead & 0x1F;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        following = 2;
        point = lead & 0x0F;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        following = 3;
        point = lead & 0x07;
        lowest = 0x10000;
    } else {
        fail(QJsonParseError::IllegalUTF8String);
        return false;
    }
    for (int i = 0; i < following; ++i) {
        const int byte = nextByte();
        if (byte < 0 || (byte & 0xC0) != 0x80) {
            fail(QJsonParseError::IllegalUTF8String);
            return false;
        }
        point = point << 6 | char32_t(byte & 0x3F);
    }
    // E2 82 AC gives 0x20AC and passes. E0 80 80 has a valid shape but gives 0, below 0x800, and
    // is overlong; ED A0 80 gives the surrogate 0xD800.
    if (point < lowest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
        fail(QJsonParseError::IllegalUTF8String);
        return false;
    }
    if (!text)
        return true;
    if (point >= 0x10000) {
        // U+1F600 less 0x10000 is 0xF600, which splits into 0xD83D and 0xDE00.
        text->push_back(static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10)));
        text->push_back(static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF)));
    } else {
        text->push_back(static_cast<char16_t>(point));
    }
    return true;
}

bool Reader::readLiteral(const char *rest)
{
    // The byte after the word is not looked at: in [truex] the x is refused by the following
    // nextElement, which wants a comma or a bracket.
    for (; *rest; ++rest) {
        if (nextByte() != static_cast<uchar>(*rest)) {
            fail(QJsonParseError::IllegalValue);
            return false;
        }
    }
    return true;
}

QJsonValue Reader::readScalar()
{
    // A failed read can return a default QJsonValue, which is Null just like a JSON null; only
    // failed() tells them apart.
    switch (peek()) {
    case Kind::string:
        return readString();
    case Kind::boolean: {
        m_pending = false;
        const bool flag = nextByte() == 't';
        if (!readLiteral(flag ? "rue" : "alse"))
            return {};
        return flag;
    }
    case Kind::null:
        m_pending = false;
        ++m_position;
        if (!readLiteral("ull"))
            return {};
        return QJsonValue(QJsonValue::Null);
    case Kind::number:
        m_pending = false;
        return readNumber();
    case Kind::object:
    case Kind::array:
        fail(QJsonParseError::IllegalValue);
        return {};
    case Kind::invalid:
        break;
    }
    return {};
}

// Qt's number: an optional minus, "0" or digits (possibly none), an optional
// fraction and exponent, each with digits possibly none; then whatever
// QByteArray's conversions make of it.
QJsonValue Reader::readNumber()
{
    m_number.clear();
    const auto take = [this](auto accepts) {
        const int byte = peekByte();
        if (byte < 0 || !accepts(byte))
            return false;
        m_number.append(static_cast<char>(byte));
        ++m_position;
        return true;
    };
    const auto is = [](char wanted) { return [wanted](int byte) { return byte == wanted; }; };
    bool integral = true;
    take(is('-'));
    // After a leading 0 no more whole digits are taken: 012 reads as 0, and the 1 is refused by
    // the next nextMember or nextElement.
    if (!take(is('0'))) {
        while (take(isDigit)) { }
    }
    if (take(is('.'))) {
        // Only zeros after the point keep `integral` true. The integer conversions still refuse
        // the point, so 1.00 goes through the double below and comes out as the integer 1.
        while (take(isDigit))
            integral = integral && m_number.back() == '0';
    }
    if (take([](int byte) { return byte == 'e' || byte == 'E'; })) {
        integral = false;
        take([](int byte) { return byte == '-' || byte == '+'; });
        while (take(isDigit)) { }
    }
    // The outermost value is a container, so a number is never the last thing in a complete
    // document.
    if (peekByte() < 0) {
        fail(QJsonParseError::TerminationByNumber);
        return {};
    }
    if (integral) {
        if (const auto small = shortInteger(m_number))
            return *small;
        bool ok = false;
        const qlonglong number = m_number.toLongLong(&ok);
        if (ok)
            return number;
        // Digits above the signed range keep every digit.
        const qulonglong large = allDigits(m_number) ? m_number.toULongLong(&ok) : 0;
        // `ok` is still false from toLongLong unless the token is all digits and fits 64 bits.
        // 18446744073709551615 is kept in marked form, while 18446744073709551616 goes on as a
        // double.
        if (ok)
            return unsignedValue(large);
    }
    bool ok = false;
    const double number = m_number.toDouble(&ok);
    // A byte that starts no value, such as x, is not taken above and fails here as an empty token.
    if (!ok) {
        fail(QJsonParseError::IllegalNumber);
        return {};
    }
    // A whole number in the signed range is kept as an integer.
    constexpr double twoTo63 = 9223372036854775808.0;
    // 1e3 becomes the integer 1000. The upper bound is exclusive because 2^63 itself does not fit.
    if (std::trunc(number) == number && number >= -twoTo63 && number < twoTo63)
        return static_cast<qint64>(number);
    return number;
}

void Reader::skipValue()
{
    // nextMember and nextElement skip unread values through settlePending, so nested containers
    // are skipped by recursion, whose depth nestingLimit bounds.
    switch (peek()) {
    case Kind::object:
        if (beginObject()) {
            while (nextMember()) { }
        }
        break;
    case Kind::array:
        if (beginArray()) {
            while (nextElement()) { }
        }
        break;
    case Kind::string:
        ++m_position;
        m_pending = false;
        readStringInto(nullptr);
        break;
    case Kind::number:
    case Kind::boolean:
    case Kind::null:
        readScalar();
        break;
    case Kind::invalid:
        break;
    }
}

bool Reader::finish()
{
    // Called before anything was read, this skips through the whole document and so checks its
    // syntax.
    settlePending();
    if (failed())
        return false;
    // Open containers must have been read until nextMember or nextElement returned false.
    if (!m_frames.empty()) {
        fail(m_frames.back().object ? QJsonParseError::UnterminatedObject
                                    : QJsonParseError::UnterminatedArray);
        return false;
    }
    if (nextNonSpace() >= 0) {
        fail(QJsonParseError::GarbageAtEnd);
        return false;
    }
    // nextNonSpace also gives -1 when the source refuses to deliver more, which is an error and
    // not a proper end.
    return !failed();
}

} // namespace oravel::json
