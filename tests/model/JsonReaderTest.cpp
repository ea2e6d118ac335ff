/*
 * Checks that json::Reader, which takes its text from a view or piecemeal from a callback, accepts
 * and yields just what Qt's document tree does. Small helpers splice a value into an otherwise
 * valid session text. Each row is then read by fromTree() for the expected result and by
 * streamed() from the whole text and from pieces of one and seven bytes. Two further tests look at
 * the reported error, for a syntax fault and for a source that fails.
 */
#include "model/JsonReader.h"

#include "model/ListeningSession.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <gtest/gtest.h>
#include <optional>

using namespace oravel;
using namespace Qt::StringLiterals;

namespace {

// The extra text goes between the closing bracket of the sentences and the final brace, so it has
// to bring its own leading comma.
QByteArray reading(const QByteArray &sentence, const QByteArray &extra = {})
{
    return R"({"id":"A","title":"T","sourceDescription":"S","createdAt":"2026-01-01T00:00:00Z",)"
           R"("lastPlayedAt":"2026-01-02T00:00:00Z","resumeSentenceIndex":0,"resumeOffsetSeconds":0,"sentences":[)"
        + sentence + "]" + extra + "}";
}

// The text is spliced in without escaping, so that a row can hold escape sequences or bytes that
// are not valid UTF-8.
QByteArray withText(const QByteArray &text)
{
    return reading(R"({"id":0,"segmentIndex":0,"text":")" + text + R"("})");
}

// The template already has this key with the value 0. The second one counts, so each number row
// also relies on the last of two equal keys winning.
QByteArray withOffset(const QByteArray &number)
{
    return reading(R"({"id":0,"segmentIndex":0,"text":"a"})", R"(,"resumeOffsetSeconds":)" + number);
}

QByteArray withID(const QByteArray &number)
{
    return reading(R"({"id":)" + number + R"(,"segmentIndex":0,"text":"a"})");
}

// The arrays sit inside the session's own object, which adds a level: 1023 of them make a depth of
// 1024, which is accepted, and one more is refused. The key is unknown to the session, so the
// limit is tested on a value that is skipped.
QByteArray nested(int arrays)
{
    return reading(R"({"id":0,"segmentIndex":0,"text":"a"})",
        R"(,"x":)" + QByteArray(arrays, '[') + QByteArray(arrays, ']'));
}

// What the store read before it streamed: Qt's tree of the whole text.
std::optional<ListeningSession> fromTree(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = json::parseDocument(text, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    // For a document that holds an array, object() returns an empty object, which lacks the
    // required fields; so a session wrapped in an array is refused.
    auto session = fromJson<ListeningSession>(document.object());
    return session ? std::optional(std::move(*session)) : std::nullopt;
}

std::optional<ListeningSession> streamed(json::Reader &reader)
{
    auto session = readJson<ListeningSession>(reader, {});
    // Both must succeed: a complete session can still be followed by garbage, which makes the
    // whole text invalid.
    if (!reader.finish() || !session)
        return std::nullopt;
    return std::move(*session);
}

// The text handed over `piece` bytes at a time.
std::optional<ListeningSession> streamedInPieces(const QByteArray &text, qsizetype piece)
{
    qsizetype at = 0;
    json::Reader reader([&](char *buffer, qsizetype capacity) {
        // Never more than the buffer holds or the text has left. At the end this comes to 0, which
        // tells the reader that the text is over. The callback keeps references to the position
        // and the text, so both must live as long as the reader.
        const qsizetype size = std::min({ piece, capacity, text.size() - at });
        std::copy_n(text.constData() + at, size, buffer);
        at += size;
        return size;
    });
    return streamed(reader);
}

struct TextCase {
    const char *name;
    QByteArray text;
    bool accepted;

    friend void PrintTo(const TextCase &row, std::ostream *out) { *out << row.name; }
};

class StoredText : public testing::TestWithParam<TextCase> { };

} // namespace

// Whatever the tree made of a stored text, the stream makes of it too, however
// the text is cut into pieces.
TEST_P(StoredText, ReadsAsTheTreeDid)
{
    const TextCase &row = GetParam();
    const auto expected = fromTree(row.text);
    // Pins down what the tree does as well, so that a mistyped row cannot pass merely because both
    // readers refuse it.
    ASSERT_EQ(expected.has_value(), row.accepted) << row.text.constData();
    json::Reader whole { QByteArrayView(row.text) };
    EXPECT_EQ(streamed(whole), expected);
    // One byte at a time puts a break inside every escape, number and multi-byte character; seven
    // puts the breaks elsewhere.
    EXPECT_EQ(streamedInPieces(row.text, 1), expected);
    EXPECT_EQ(streamedInPieces(row.text, 7), expected);
}

// Rows follow Qt's parser even where it is looser than JSON, as with ".5", "1." and the escape \q.
// Of repeated keys only the last value is judged, so a wrong type is forgiven when a right one
// follows. Values under unknown keys are still checked in full. For integers, 9223372036854775808
// is 2^63 and too large, but -9223372036854775809 is accepted, since its nearest double is -2^63,
// which fits a qint64.
INSTANTIATE_TEST_SUITE_P(Texts, StoredText,
    testing::Values(TextCase { "byteOrderMark",
                        "\xEF\xBB\xBF" + reading(R"({"id":0,"segmentIndex":0,"text":"a"})"), true },
        TextCase { "whiteSpaceAround", " \t\r\n" + reading(R"({"id":0,"segmentIndex":0,"text":"a"})") + "\n ",
            true },
        TextCase { "formFeedAfter", reading(R"({"id":0,"segmentIndex":0,"text":"a"})") + "\f", false },
        TextCase { "garbageAfter", reading(R"({"id":0,"segmentIndex":0,"text":"a"})") + "x", false },
        TextCase { "secondDocument", reading(R"({"id":0,"segmentIndex":0,"text":"a"})") + "{}", false },
        TextCase {
            "nulAfter", reading(R"({"id":0,"segmentIndex":0,"text":"a"})") + QByteArray(1, '\0'), false },
        TextCase { "inAnArray", "[" + reading(R"({"id":0,"segmentIndex":0,"text":"a"})") + "]", false },
        TextCase { "empty", "", false },
        TextCase { "cutShort", reading(R"({"id":0,"segmentIndex":0,"text":"a"})").chopped(1), false },
        TextCase { "trailingComma", reading(R"({"id":0,"segmentIndex":0,"text":"a",})"), false },
        TextCase { "missingColon", reading(R"({"id":0,"segmentIndex" 0,"text":"a"})"), false },
        TextCase { "lastOfTwoKeysCounts",
            reading(R"({"id":0,"segmentIndex":0,"text":"a"})", R"(,"title":"Second")"), true },
        TextCase { "wrongTypeThenRight", reading(R"({"id":"x","id":3,"segmentIndex":0,"text":"a"})"), true },
        TextCase { "rightTypeThenWrong", reading(R"({"id":3,"id":"x","segmentIndex":0,"text":"a"})"), false },
        TextCase { "optionalThenNull",
            reading(R"({"id":0,"segmentIndex":0,"spokenText":"b","spokenText":null,"text":"a"})"), true },
        TextCase {
            "requiredThenNull", reading(R"({"id":0,"segmentIndex":0,"text":"a","text":null})"), false },
        TextCase { "sentencesTwice", reading(R"({"id":0,"segmentIndex":0,"text":"a"})", R"(,"sentences":[])"),
            true },
        TextCase { "blockCaseTwice",
            reading(
                R"({"id":0,"segmentIndex":0,"text":"a","transcriptBlock":{"heading":{"_0":"x"},"heading":{"_0":2}}})"),
            true },
        TextCase { "escapedKey", reading(R"({"\u0069d":0,"segmentIndex":0,"text":"a"})"), true },
        TextCase { "everyKindOfUnknownValue",
            reading(
                R"({"id":0,"segmentIndex":0,"text":"a"})", R"(,"x":{"a":[true,false,null,-1.5e3,"s\"",{}]})"),
            true },
        TextCase { "unknownNumberOutOfRange",
            reading(R"({"id":0,"segmentIndex":0,"text":"a"})", R"(,"x":1e400)"), false },
        TextCase { "unknownBrokenLiteral", reading(R"({"id":0,"segmentIndex":0,"text":"a"})", R"(,"x":nul)"),
            false },
        TextCase { "unknownTrailingComma", reading(R"({"id":0,"segmentIndex":0,"text":"a"})", R"(,"x":[1,])"),
            false },
        TextCase { "deepestNesting", nested(1023), true }, TextCase { "tooDeep", nested(1024), false },
        TextCase { "fractionWithoutInteger", withOffset(".5"), true },
        TextCase { "pointWithoutFraction", withOffset("1."), true },
        TextCase { "negativeZero", withOffset("-0.0"), true },
        TextCase { "exponent", withOffset("1E2"), true },
        TextCase { "longFraction", withOffset("0.99999999999999999999"), true },
        TextCase { "overflow", withOffset("1e400"), false },
        TextCase { "underflow", withOffset("1e-400"), false },
        TextCase { "loneMinus", withOffset("-"), false }, TextCase { "leadingZero", withOffset("01"), false },
        TextCase { "leadingPlus", withOffset("+1"), false },
        TextCase { "unsignedDigitsForDouble", withOffset("9223372036854775808"), true },
        TextCase { "wholeFractionForInteger", withID("1.0"), true },
        TextCase { "exponentForInteger", withID("2e3"), true },
        TextCase { "fractionForInteger", withID("1.5"), false },
        TextCase { "largestInteger", withID("9223372036854775807"), true },
        TextCase { "pastTheLargestInteger", withID("9223372036854775808"), false },
        TextCase { "pastTheSmallestInteger", withID("-9223372036854775809"), true },
        TextCase { "escapes", withText(R"(caf\u00e9 \"q\" \\ \/ \b\f\n\r\t)"), true },
        TextCase { "escapedPair", withText(R"(\ud83d\ude00)"), true },
        TextCase { "loneSurrogate", withText(R"(\ud800 x)"), true },
        TextCase { "otherEscapedCharacter", withText(R"(\q)"), true },
        TextCase { "shortEscape", withText(R"(\u12)"), false },
        TextCase { "escapeNotHex", withText(R"(\u00g1)"), false },
        TextCase { "controlCharacters", withText("a\x01\tb\nc"), true },
        TextCase { "fourByteCharacter", withText("\xF0\x9F\x98\x80"), true },
        TextCase { "noncharacter", withText("\xEF\xBF\xBE"), true },
        TextCase { "strayByte", withText("\xFF"), false },
        TextCase { "overlongSlash", withText("\xC0\xAF"), false },
        TextCase { "encodedSurrogate", withText("\xED\xA0\x80"), false },
        TextCase { "pastTheLastCharacter", withText("\xF4\x90\x80\x80"), false },
        TextCase { "cutCharacter", withText("\xE2\x82"), false }),
    [](const testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

TEST(JsonReader, ReportsWhereTheTextBreaks)
{
    const QByteArray text = R"({"a":[1,2 3]})";
    json::Reader reader { QByteArrayView(text) };
    // No value has been read before this call, so finish() has to go through the whole document
    // itself to find the fault.
    EXPECT_FALSE(reader.finish());
    EXPECT_EQ(reader.error().error, QJsonParseError::MissingValueSeparator);
    // Offsets count from 0, so 10 is the 3, the first character that cannot follow where a comma
    // or bracket is due.
    EXPECT_EQ(reader.error().offset, 10);
}

TEST(JsonReader, ASourceThatFailsEndsTheReading)
{
    bool first = true;
    json::Reader reader([&](char *buffer, qsizetype) {
        // A negative size means failure, where 0 would mean the end of the text. The open bracket
        // delivered first leaves the reader in need of more, so it has to ask again.
        // QJsonParseError has no code for a failed source, and the reader reports DocumentTooLarge
        // instead.
        if (!first)
            return qsizetype(-1);
        first = false;
        buffer[0] = '[';
        return qsizetype(1);
    });
    EXPECT_FALSE(reader.finish());
    EXPECT_EQ(reader.error().error, QJsonParseError::DocumentTooLarge);
}
