#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <functional>
#include <vector>

namespace oravel::json {

// Reads JSON text value by value as its bytes come in, so that a document is
// decoded straight into its records without a tree of the whole: it holds one
// piece of the input and the string it is reading. It takes exactly what Qt's
// parser takes (a leading byte-order mark, any escaped character, control
// characters in strings, numbers such as ".5" and "1.", at most 1024 nested
// containers) and gives the values Qt would. The first error sticks: every
// later call then reads nothing.
//
// A member's or element's value that is not read is skipped by the next call
// of nextMember or nextElement; a container that was begun must be read to its
// end.
class Reader {
public:
    // Reads up to `capacity` bytes into `buffer`: how many, 0 at the end, negative on failure.
    using Source = std::function<qsizetype(char *buffer, qsizetype capacity)>;

    explicit Reader(Source source);
    // Text already in memory, read where it is; it must outlive the reader.
    explicit Reader(QByteArrayView text);

    enum class Kind { object, array, string, number, boolean, null, invalid };
    // What the next value is, without reading it; invalid after an error or
    // where no value can start.
    [[nodiscard]] Kind peek();

    // Reads the opening brace; false when the next value is not an object.
    bool beginObject();
    // True with key() set when the object has another member (its value comes
    // next), false once its closing brace is read.
    bool nextMember();
    [[nodiscard]] QStringView key() const { return m_key; }

    bool beginArray();
    // True when the array has another element (it comes next), false once its
    // closing bracket is read.
    bool nextElement();

    // The next value, a string.
    QString readString();
    // The next value, a number, Boolean or null, as Qt's parser makes it: an
    // integer token that fits 64 bits and a whole number in their range as an
    // integer, an unsigned one above that as json::unsignedValue gives it.
    QJsonValue readScalar();
    // Reads past the next value, checking it as it goes.
    void skipValue();

    // After the top value: true when nothing but white space follows.
    bool finish();

    [[nodiscard]] bool failed() const { return m_error != QJsonParseError::NoError; }
    // The first error and the byte offset where it was found.
    [[nodiscard]] QJsonParseError error() const;

private:
    struct Frame {
        bool object = false;
        bool first = true; // no member or element read yet
    };

    bool fill();
    int peekByte();
    int nextByte();
    int nextNonSpace();
    void fail(QJsonParseError::ParseError error);
    void settlePending();
    bool open(bool object);

    bool readStringInto(std::u16string *text);
    bool readEscape(std::u16string *text);
    bool readUtf8(int lead, std::u16string *text);
    bool readLiteral(const char *rest);
    QJsonValue readNumber();

    Source m_source;
    QByteArray m_buffer;
    const char *m_data = nullptr;
    qsizetype m_position = 0;
    qsizetype m_size = 0;
    qint64 m_consumed = 0; // bytes before m_data
    bool m_exhausted = false;
    bool m_started = false; // the byte-order mark has been looked for
    bool m_pending = false; // a member's or element's value is due and not yet read
    std::vector<Frame> m_frames;
    std::u16string m_key;
    std::u16string m_text;
    QByteArray m_number;
    QJsonParseError::ParseError m_error = QJsonParseError::NoError;
    qint64 m_errorOffset = 0;
};

} // namespace oravel::json
