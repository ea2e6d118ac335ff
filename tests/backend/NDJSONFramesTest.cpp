#include "backend/NDJSONFrames.h"

#include <QList>
#include <gtest/gtest.h>

using namespace oravel;
using FramingError = NDJSONFrames::FramingError;

namespace {

struct Cut {
    QList<QByteArray> records;
    std::optional<FramingError> error;
};

Cut cut(const QByteArray &body)
{
    NDJSONFrames frames;
    Cut result;
    for (const char byte : body) {
        auto record = frames.append(byte);
        if (!record) {
            result.error = record.error();
            return result;
        }
        if (*record)
            result.records.append(**record);
    }
    auto last = frames.finish();
    if (!last)
        result.error = last.error();
    else if (*last)
        result.records.append(**last);
    return result;
}

struct FramingCase {
    const char *name;
    QByteArray body;
    QList<QByteArray> records;
    std::optional<FramingError> error;
};

class NDJSONFramesTable : public testing::TestWithParam<FramingCase> { };

TEST_P(NDJSONFramesTable, CutsRecords)
{
    const FramingCase &row = GetParam();
    const Cut result = cut(row.body);
    EXPECT_EQ(result.error, row.error);
    if (!row.error) {
        EXPECT_EQ(result.records, row.records);
    }
}

const QByteArray exactRecord(NDJSONFrames::maximumRecordBytes, 'a');

INSTANTIATE_TEST_SUITE_P(Rules, NDJSONFramesTable,
    testing::Values(FramingCase { "LineFeeds", "{\"a\":1}\n{\"b\":2}\n", { "{\"a\":1}", "{\"b\":2}" }, {} },
        FramingCase { "CarriageReturnLineFeed", "one\r\ntwo\r\n", { "one", "two" }, {} },
        FramingCase { "OnlyOneCarriageReturnDropped", "one\r\r\n", { "one\r" }, {} },
        FramingCase { "BlankLinesSkipped", "\n\r\none\n\n\n", { "one" }, {} },
        FramingCase { "LastRecordWithoutLineFeed", "one\ntwo", { "one", "two" }, {} },
        FramingCase { "LastRecordOnlyCarriageReturn", "one\n\r", { "one" }, {} },
        FramingCase { "RecordOfExactlyTheLimit", QByteArray(exactRecord).append('\n'), { exactRecord }, {} },
        FramingCase { "RecordOneByteOverTheLimit", QByteArray(exactRecord).append("b\n"), {},
            FramingError::recordTooLarge },
        FramingCase { "InvalidUtf8", "ok\n\xff\xfe\n", {}, FramingError::invalidUTF8 },
        FramingCase { "OverlongUtf8", "\xc0\xaf\n", {}, FramingError::invalidUTF8 },
        FramingCase { "EncodedSurrogate", "\xed\xa0\x80\n", {}, FramingError::invalidUTF8 },
        FramingCase { "TruncatedUtf8AtEnd", "ok\n\xe2\x82", {}, FramingError::invalidUTF8 },
        FramingCase {
            "MultibyteUtf8", "caf\xc3\xa9 \xf0\x9f\x98\x80\n", { "caf\xc3\xa9 \xf0\x9f\x98\x80" }, {} }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NDJSONFrames, StreamLimitCountsEveryByteIncludingLineFeeds)
{
    NDJSONFrames frames;
    const QByteArray line = QByteArray(1023, 'x') + '\n';
    qint64 taken = 0;
    while (taken < NDJSONFrames::maximumStreamBytes) {
        for (const char byte : line) {
            ASSERT_TRUE(frames.append(byte).has_value());
            ++taken;
        }
    }
    EXPECT_EQ(frames.received(), NDJSONFrames::maximumStreamBytes);
    // Even a bare line feed beyond the limit is refused.
    auto beyond = frames.append('\n');
    ASSERT_FALSE(beyond.has_value());
    EXPECT_EQ(beyond.error(), FramingError::streamTooLarge);
}

} // namespace
