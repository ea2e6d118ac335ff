/*
 * Checks that the bytes of toCompactJson() are exactly those of the tree from toJson() printed by
 * json::compactBytes(), and that both refuse the same sessions. Builder functions make sessions
 * that each stress one side of the writing: unset fields, empty lists, strange text, extreme
 * numbers, sheer size. The parameterised tests build these afresh, one comparing bytes with the
 * tree, the other reading the bytes back through json::Reader. The refusal test feeds both writers
 * dates and numbers that neither may write.
 */
#include "model/ListeningSession.h"

#include <QJsonDocument>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace oravel;
using namespace Qt::StringLiterals;

namespace {

QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Both dates are set because a session without them is refused; the other builders start from this
// one, directly or through everyOptionalField().
ListeningSession dated()
{
    return ListeningSession { .createdAt = utc("2026-03-01T10:00:00Z"),
        .lastPlayedAt = utc("2026-03-02T11:30:15Z") };
}

// Every character class the escaping treats apart: short escapes, other
// control characters, DEL, two- three- and four-byte UTF-8, line and paragraph
// separators, and surrogates without their partners.
QString awkwardText()
{
    QString text = u"q\"b\\s/ \b\f\n\r\t"_s;
    text += QChar(0x00) + QChar(0x01) + QChar(0x1f) + QChar(0x7f);
    text += u"Caf\u00e9 \u00ff\u0100 \u07ff\u0800 \u2028\u2029 \ufeff\uffff"_s;
    text += u"\U0001F600\U00010000\U0010FFFF"_s;
    // The first high surrogate is followed by a letter, and the low one has no high before it. Of
    // the last three, the first stays alone because another high surrogate follows, while the
    // other two form the valid pair U+10FFFF.
    text += QChar(0xd800) + u"a"_s + QChar(0xdc00) + QChar(0xdbff) + QChar(0xdbff) + QChar(0xdfff);
    text += QChar(0xd83d); // a high surrogate at the very end
    return text;
}

// Derives the fields from id with different divisors, so that a run of ids mixes kinds, flags and
// optional values. Id 6, for instance, gives slot kind code, a numbered block, segment 2,
// paragraph 1 and a fallback reason, but neither a heading nor a paragraph start.
Sentence everyField(qint64 id, const QString &text)
{
    Sentence sentence { .id = id, .text = text, .segmentIndex = id / 3 };
    sentence.spokenText = text + u" spoken"_s;
    sentence.audioFileName = u"sentence-"_s + QString::number(id) + u".mp3"_s;
    sentence.durationSeconds = 1.25 + static_cast<double>(id) / 7.0;
    sentence.voiceProvenance = VoiceProvenance { u"glimra"_s, u"google"_s, u"chirp-3"_s, u"dorin"_s,
        u"google"_s, u"chirp-3"_s, std::nullopt };
    if (id % 2 == 0)
        sentence.voiceProvenance->fallbackReason = u"provider_unavailable"_s;
    sentence.slotID = u"s"_s + QString::number(id);
    sentence.slotKind
        = std::array { SlotKind::sentence, SlotKind::table, SlotKind::code, SlotKind::imageAlt }[id % 4];
    sentence.paragraphIndex = id / 5;
    sentence.isParagraphStart = id % 5 == 0;
    sentence.isHeading = id % 7 == 0;
    sentence.transcriptBlock = std::array { TranscriptBlock::heading(2), TranscriptBlock::bullet(),
        TranscriptBlock::numbered(u"3."_s), TranscriptBlock::quote() }[id % 4];
    sentence.transcriptRuns = QList<TranscriptRun> {
        { text, 0, std::nullopt },
        { u"bold"_s, TranscriptRun::stronglyEmphasized | TranscriptRun::code,
            QUrl(u"https://example.org/a?b=c d"_s) },
        { u"huge"_s, std::numeric_limits<quint64>::max(), std::nullopt }, // only a stored double gives these
        { u"edge"_s, quint64(std::numeric_limits<qint64>::max()), std::nullopt },
    };
    sentence.hasGeneratedImageDescription = id % 3 == 0;
    return sentence;
}

ListeningSession everyOptionalField()
{
    ListeningSession session = dated();
    session.id = u"8D2E6C1A-3F4B-4C5D-9E6F-7A8B9C0D1E2F"_s;
    session.title = u"Notes"_s;
    session.sourceDescription = u"Clipboard"_s;
    for (qint64 id = 0; id < 8; ++id)
        session.sentences.append(everyField(id, u"Sentence "_s + QString::number(id)));
    session.sentences[1].transcriptRuns = QList<TranscriptRun> {}; // present but empty
    session.slots = QList<PlaybackSlot> { { u"s0"_s, SlotKind::sentence, u"One."_s, { 0, 1 }, 0, true, true },
        { u"t1"_s, SlotKind::table, u"Two."_s, {}, std::nullopt, false, false } };
    // A null QString equals an empty one, so the comparison after reading back does not depend on
    // which of them the reader returns.
    session.expandedAcronyms = QList<QString> { u"NASA"_s, QString() };
    session.resumeSentenceIndex = 3;
    session.resumeOffsetSeconds = 0.5;
    session.isCompleted = true;
    return session;
}

ListeningSession emptyOptionals()
{
    ListeningSession session = dated();
    session.sentences = { Sentence {} };
    session.slots = QList<PlaybackSlot> {};
    session.expandedAcronyms = QList<QString> {};
    session.isCompleted = false;
    return session;
}

ListeningSession unicode()
{
    ListeningSession session = everyOptionalField();
    const QString text = awkwardText();
    session.title = text;
    session.sourceDescription = text;
    // Dereferencing transcriptRuns needs everyOptionalField() to have set it on each sentence; the
    // second one holds an empty list, which gains its only run here.
    for (Sentence &sentence : session.sentences) {
        sentence.text = text;
        sentence.spokenText = text;
        sentence.transcriptBlock = TranscriptBlock::numbered(text);
        (*sentence.transcriptRuns).append({ text, 0, QUrl(u"https://example.org/"_s + text) });
    }
    session.expandedAcronyms = QList<QString> { text };
    (*session.slots)[0].text = text;
    return session;
}

// Where Qt writes an integer and where a double, and how it writes each.
ListeningSession numbers()
{
    ListeningSession session = dated();
    // From here on doubles no longer hold every integer: 2^53 + 1 has none of its own, so the next
    // value tried is 2^53 + 2.
    constexpr double twoTo53 = 9007199254740992.0;
    // 9.2233720368547758e18 is 2^63, one past the largest qint64; 5e-324 is the smallest positive
    // double and 1.7976931348623157e308 the largest. Since -0.0 == 0.0 holds in C++, it takes the
    // byte comparison to notice a difference in the sign.
    const std::array durations { 0.0, -0.0, 3.0, 2.5, 0.1, 1e-7, 1e15, 1e20, 1e21, twoTo53, twoTo53 + 2,
        -twoTo53, -twoTo53 - 2, 9.2233720368547758e18, 5e-324, 1.7976931348623157e308, -123456.789, 1.0 / 3.0,
        100.0 / 7.0 };
    for (const double duration : durations) {
        Sentence sentence { .id = session.sentences.size(),
            .segmentIndex = std::numeric_limits<qint64>::min() };
        sentence.durationSeconds = duration;
        sentence.paragraphIndex = -1;
        session.sentences.append(sentence);
    }
    // 2^63 - 1 has no exact double, so it comes back unchanged only if it is written and read as
    // an integer.
    session.resumeSentenceIndex = std::numeric_limits<qint64>::max();
    session.resumeOffsetSeconds = 1e-300;
    return session;
}

ListeningSession tenThousandSentences()
{
    ListeningSession session = everyOptionalField();
    session.sentences.clear();
    session.slots->clear();
    for (qint64 id = 0; id < 10'000; ++id) {
        const QString text
            = u"Sentence number "_s + QString::number(id) + u" reads \u201cquoted\u201d text."_s;
        session.sentences.append(id % 3 == 0 ? everyField(id, text) : Sentence { .id = id, .text = text });
        session.slots->append(
            { u"s"_s + QString::number(id), SlotKind::sentence, text, { id }, id / 5, false, false });
    }
    return session;
}

struct Reading {
    const char *name;
    // A function rather than a session, so that the large one is built when its test runs and not
    // when the tests are registered.
    std::function<ListeningSession()> make;
};

std::optional<QByteArray> treeBytes(const ListeningSession &session)
{
    const auto object = toJson(session);
    if (!object)
        return std::nullopt;
    return json::compactBytes(*object);
}

// Where two byte strings part, with a little of each around it.
std::string difference(const QByteArray &expected, const QByteArray &actual)
{
    // The range form stops at the end of the shorter string, so when one is the beginning of the
    // other, the position is the shorter length.
    const auto [e, a] = std::ranges::mismatch(expected, actual);
    const qsizetype at = e - expected.begin();
    const qsizetype from = std::max<qsizetype>(0, at - 40);
    return "differ at byte " + std::to_string(at) + "\n expected: " + expected.mid(from, 80).toStdString()
        + "\n actual:   " + actual.mid(from, 80).toStdString();
}

class CompactJson : public testing::TestWithParam<Reading> { };

} // namespace

TEST_P(CompactJson, WritesTheBytesOfTheTree)
{
    const ListeningSession session = GetParam().make();
    const auto expected = treeBytes(session);
    const auto actual = toCompactJson(session);
    ASSERT_EQ(actual.has_value(), expected.has_value());
    if (expected) {
        // EXPECT_TRUE with an excerpt keeps a failure from printing both whole texts, which are
        // long for ten thousand sentences.
        EXPECT_TRUE(*actual == *expected) << difference(*expected, *actual);
    }
}

// What the store writes, its reader reads back as the same reading.
TEST_P(CompactJson, ReadsBackAsTheReading)
{
    const ListeningSession session = GetParam().make();
    const auto written = toCompactJson(session);
    if (!written)
        return;
    // With parentheses in place of the braces this line would declare a function. The reader gets
    // a view, so the bytes have to outlive it.
    json::Reader reader { QByteArrayView(*written) };
    const auto read = readJson<ListeningSession>(reader, {});
    ASSERT_TRUE(reader.finish()) << reader.error().errorString().toStdString();
    ASSERT_TRUE(read) << read.error().codingPath.toStdString();
    EXPECT_EQ(*read, session);
}

INSTANTIATE_TEST_SUITE_P(Readings, CompactJson,
    testing::Values(Reading { "empty", dated }, Reading { "emptyOptionals", emptyOptionals },
        Reading { "everyOptionalField", everyOptionalField }, Reading { "unicode", unicode },
        Reading { "numbers", numbers }, Reading { "tenThousandSentences", tenThousandSentences }),
    [](const testing::TestParamInfo<Reading> &info) { return std::string(info.param.name); });

TEST(CompactJsonRefusal, RefusesWhatTheTreeRefuses)
{
    // Changes one thing in a session that is otherwise complete, so that a refusal points to that
    // change.
    const auto with = [](auto change) {
        ListeningSession session = everyOptionalField();
        change(session);
        return session;
    };
    // Year 10000 is the first with five digits. Qt has no year 0, so 31 December of year -1 is the
    // day before year 1 begins.
    const std::array refused {
        std::pair { "no dates", ListeningSession {} },
        std::pair { "invalid creation", with([](ListeningSession &s) { s.createdAt = QDateTime(); }) },
        std::pair { "year 10000",
            with([](ListeningSession &s) { s.lastPlayedAt = QDateTime(QDate(10000, 1, 1), {}, Qt::UTC); }) },
        std::pair { "year before 1",
            with([](ListeningSession &s) { s.createdAt = QDateTime(QDate(-1, 12, 31), {}, Qt::UTC); }) },
        std::pair { "NaN offset", with([](ListeningSession &s) {
                       s.resumeOffsetSeconds = std::numeric_limits<double>::quiet_NaN();
                   }) },
        std::pair { "infinite duration", with([](ListeningSession &s) {
                       s.sentences.last().durationSeconds = -std::numeric_limits<double>::infinity();
                   }) },
    };
    for (const auto &[name, session] : refused) {
        EXPECT_FALSE(treeBytes(session)) << name;
        EXPECT_FALSE(toCompactJson(session)) << name;
    }
}
