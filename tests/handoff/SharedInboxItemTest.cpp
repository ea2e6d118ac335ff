/*
 * Pins the stored form of an inbox record and the rules for reading it. One table encodes items to
 * exact bytes and decodes them to equal items; a second states only whether a given JSON text is
 * readable. The creation time is stored as seconds from the start of 2001 in UTC, and may be
 * negative or have a fraction. A last test holds the numbers and names of the handoff phases in
 * place.
 */
#include "shared/handoff/SharedInboxItem.h"

#include "shared/handoff/ShareHandoffPhase.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace oravel;

namespace {

const QString itemID = QStringLiteral("0C2A3B4D-5E6F-4A1B-8C9D-0E1F2A3B4C5D");

// Fixed to UTC so that the expected seconds do not depend on the time zone of the machine.
QDateTime utc(int year, int month, int day, int hour, int minute, int second, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC);
}

struct EncodeCase {
    const char *name;
    SharedInboxItem item;
    const char *json;
};

void PrintTo(const EncodeCase &row, std::ostream *os)
{
    *os << row.name;
}

class ItemEncoding : public testing::TestWithParam<EncodeCase> { };

TEST_P(ItemEncoding, WritesTheRecordInItsOwnKeyOrder)
{
    const EncodeCase &row = GetParam();
    // Compares bytes, not parsed JSON, so a changed key order, an added blank or a null written
    // for an absent value fails.
    EXPECT_EQ(row.item.toJson(), QByteArray(row.json));
    EXPECT_EQ(SharedInboxItem::fromJson(row.item.toJson()), row.item);
}

// The file row's number can be checked by hand: 26 December 2026 is 9490 days after 1 January
// 2001, and 9490 × 86400 + 43200 for noon + 0.25 gives 819979200.25. Whole seconds are written
// without a decimal point.
INSTANTIATE_TEST_SUITE_P(Rows, ItemEncoding,
    testing::Values(
        EncodeCase { "TextAtTheReferenceDate",
            { itemID, QStringLiteral("text"), QStringLiteral(" Read \"this\"\n"), std::nullopt,
                utc(2001, 1, 1, 0, 0, 0) },
            R"({"id":"0C2A3B4D-5E6F-4A1B-8C9D-0E1F2A3B4C5D","kind":"text","text":" Read \"this\"\n","createdAt":0})" },
        EncodeCase { "LinkWithFraction",
            { itemID, QStringLiteral("url"), QStringLiteral("https://example.com/a?b=c"), std::nullopt,
                utc(2001, 1, 1, 0, 0, 1, 500) },
            R"({"id":"0C2A3B4D-5E6F-4A1B-8C9D-0E1F2A3B4C5D","kind":"url","text":"https://example.com/a?b=c","createdAt":1.5})" },
        EncodeCase { "FileWithoutText",
            { itemID, QStringLiteral("file"), std::nullopt, QStringLiteral("Notes é.pdf"),
                utc(2026, 12, 26, 12, 0, 0, 250) },
            R"({"id":"0C2A3B4D-5E6F-4A1B-8C9D-0E1F2A3B4C5D","kind":"file","fileName":"Notes é.pdf","createdAt":819979200.25})" },
        EncodeCase { "BeforeTheReferenceDate",
            { itemID, QStringLiteral("text"), QString(), std::nullopt, utc(2000, 12, 31, 23, 59, 59) },
            R"({"id":"0C2A3B4D-5E6F-4A1B-8C9D-0E1F2A3B4C5D","kind":"text","text":"","createdAt":-1})" }),
    [](const testing::TestParamInfo<EncodeCase> &info) { return std::string(info.param.name); });

struct DecodeCase {
    const char *name;
    const char *json;
    bool readable;
};

void PrintTo(const DecodeCase &row, std::ostream *os)
{
    *os << row.name;
}

class ItemDecoding : public testing::TestWithParam<DecodeCase> { };

TEST_P(ItemDecoding, NeedsIdKindAndDate)
{
    const DecodeCase &row = GetParam();
    EXPECT_EQ(SharedInboxItem::fromJson(row.json).has_value(), row.readable);
}

// An optional text may be missing or null, but a value of another type spoils the whole record. A
// "file" record without a file name is still readable at this level, as UnknownKeysIgnored shows.
INSTANTIATE_TEST_SUITE_P(Rows, ItemDecoding,
    testing::Values(DecodeCase { "Complete", R"({"id":"A","kind":"text","createdAt":3})", true },
        DecodeCase { "UnknownKeysIgnored", R"({"zz":[1],"createdAt":3,"kind":"file","id":"A"})", true },
        DecodeCase { "NullTextIsAbsent", R"({"id":"A","kind":"text","text":null,"createdAt":3})", true },
        DecodeCase { "NoId", R"({"kind":"text","createdAt":3})", false },
        DecodeCase { "NoKind", R"({"id":"A","createdAt":3})", false },
        DecodeCase { "NoDate", R"({"id":"A","kind":"text"})", false },
        DecodeCase { "DateAsText", R"({"id":"A","kind":"text","createdAt":"2001-01-01T00:00:00Z"})", false },
        DecodeCase { "TextOfWrongType", R"({"id":"A","kind":"text","text":5,"createdAt":3})", false },
        DecodeCase {
            "FileNameOfWrongType", R"({"id":"A","kind":"file","fileName":[],"createdAt":3})", false },
        DecodeCase { "NotAnObject", R"(["id"])", false },
        DecodeCase { "Cut", R"({"id":"A","kind":"te)", false }),
    [](const testing::TestParamInfo<DecodeCase> &info) { return std::string(info.param.name); });

TEST(ItemDecoding, KeepsAbsentValuesAbsent)
{
    const auto item = SharedInboxItem::fromJson(R"({"id":"A","kind":"url","createdAt":-0.5})");
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->text, std::nullopt);
    EXPECT_EQ(item->fileName, std::nullopt);
    // Half a second before the reference date falls in the last second of 2000, so a negative
    // fraction must count backwards: 23:59:59.500.
    EXPECT_EQ(item->createdAt, utc(2000, 12, 31, 23, 59, 59, 500));
}

// The numbers are shared by three programs, so a phase may only be added at the end.
TEST(ShareHandoffPhase, KeepsItsNumbersAndNames)
{
    // Sample points spread over the range: a phase inserted between two of them shifts the later
    // ones. One added after depositFailed, for instance, would move completionFailed from 23 to
    // 24.
    const std::pair<ShareHandoffPhase, int> fixed[] = {
        { ShareHandoffPhase::extensionEntered, 0 },
        { ShareHandoffPhase::missingInput, 5 },
        { ShareHandoffPhase::unsupportedInput, 12 },
        { ShareHandoffPhase::depositContainerUnavailable, 13 },
        { ShareHandoffPhase::depositFailed, 18 },
        { ShareHandoffPhase::completionFailed, 23 },
        { ShareHandoffPhase::schemeReceived, 24 },
        { ShareHandoffPhase::filePreparationFinished, 30 },
        { ShareHandoffPhase::finderPermissionCancelled, 35 },
    };
    for (const auto &[phase, number] : fixed)
        EXPECT_EQ(static_cast<int>(phase), number) << name(phase);
    EXPECT_EQ(name(ShareHandoffPhase::depositStarted), "depositStarted");
    EXPECT_EQ(name(ShareHandoffPhase::inboxMissing), "inboxMissing");
    // A name used twice collapses in the set and makes it smaller than the table.
    QSet<QByteArray> names;
    for (const auto phaseName : shareHandoffPhaseNames)
        names.insert(QByteArray(phaseName.data(), static_cast<qsizetype>(phaseName.size())));
    EXPECT_EQ(names.size(), qsizetype(shareHandoffPhaseNames.size()));
}

} // namespace
