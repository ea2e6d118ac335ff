#include "model/ListeningSession.h"

#include "model/AutoDeletePolicy.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <gtest/gtest.h>

using namespace oravel;
using namespace Qt::StringLiterals;

namespace {

QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

ListeningSession fullSession()
{
    Sentence heading { .id = 0, .text = u"Caf\u00e9 notes"_s, .segmentIndex = 0 };
    heading.isHeading = true;
    heading.isParagraphStart = true;
    heading.paragraphIndex = 0;
    heading.transcriptBlock = TranscriptBlock::heading(2);
    heading.audioFileName = u"sentence-0.mp3"_s;
    heading.durationSeconds = 1.25;
    heading.voiceProvenance = VoiceProvenance { u"glimra"_s, u"google"_s, u"chirp-3"_s, u"dorin"_s,
        u"google"_s, u"chirp-3"_s, u"provider_unavailable"_s };
    Sentence item { .id = 1, .text = u"First item, bold."_s, .segmentIndex = 1 };
    item.spokenText = u"First item, bold!"_s;
    item.slotID = u"t1"_s;
    item.slotKind = SlotKind::imageAlt;
    item.transcriptBlock = TranscriptBlock::numbered(u"3."_s);
    item.transcriptRuns = QList<TranscriptRun> { { u"First item, "_s, 0, std::nullopt },
        { u"bold."_s, TranscriptRun::stronglyEmphasized, QUrl(u"https://example.org/a?b=c"_s) } };
    item.hasGeneratedImageDescription = false;
    ListeningSession session {
        .id = u"8D2E6C1A-3F4B-4C5D-9E6F-7A8B9C0D1E2F"_s,
        .title = u"Notes"_s,
        .sourceDescription = u"Clipboard"_s,
        .createdAt = utc("2026-03-01T10:00:00Z"),
        .lastPlayedAt = utc("2026-03-02T11:30:15Z"),
        .sentences = { heading, item },
    };
    session.slots
        = QList<PlaybackSlot> { { u"s0"_s, SlotKind::sentence, u"Caf\u00e9 notes"_s, { 0 }, 0, true, true },
              { u"t1"_s, SlotKind::imageAlt, u"First item, bold."_s, { 1 }, std::nullopt, false, false } };
    session.expandedAcronyms = QList<QString> { u"NASA"_s };
    session.resumeSentenceIndex = 1;
    session.resumeOffsetSeconds = 0.5;
    session.isCompleted = false;
    return session;
}

// The store's reading of the same text, as it streams.
Decoded<ListeningSession> streamed(const QByteArray &text)
{
    json::Reader reader(text);
    auto session = readJson<ListeningSession>(reader, {});
    EXPECT_TRUE(reader.finish()) << text.constData();
    return session;
}

Decoded<ListeningSession> decode(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.constData();
    return fromJson<ListeningSession>(document.object());
}

// A stored reading whose one sentence (or slot list) the cases replace.
QByteArray readingWith(const char *sentence, const char *extra = "")
{
    return QByteArray(
               R"({"id":"A","title":"T","sourceDescription":"S","createdAt":"2026-01-01T00:00:00Z",)"
               R"("lastPlayedAt":"2026-01-02T00:00:00Z","resumeSentenceIndex":0,"resumeOffsetSeconds":0,)"
               R"("sentences":[)")
        + sentence + "]" + extra + "}";
}

} // namespace

TEST(ListeningSessionJson, FullReadingRoundTrips)
{
    const ListeningSession session = fullSession();
    const auto object = toJson(session);
    ASSERT_TRUE(object);
    const QByteArray bytes = QJsonDocument(*object).toJson(QJsonDocument::Compact);
    const auto decoded = decode(bytes);
    ASSERT_TRUE(decoded) << decoded.error().debugDescription.toStdString();
    EXPECT_EQ(*decoded, session);
    EXPECT_EQ(qHash(*decoded), qHash(session));
}

TEST(ListeningSessionJson, AbsentOptionalFieldsHaveNoKey)
{
    ListeningSession session = fullSession();
    session.slots.reset();
    session.expandedAcronyms.reset();
    session.isCompleted.reset();
    session.sentences = { Sentence { .id = 0, .text = u"Hi."_s, .segmentIndex = 0 } };
    const QJsonObject object = *toJson(session);
    EXPECT_EQ(object.keys(),
        (QStringList { u"createdAt"_s, u"id"_s, u"lastPlayedAt"_s, u"resumeOffsetSeconds"_s,
            u"resumeSentenceIndex"_s, u"sentences"_s, u"sourceDescription"_s, u"title"_s }));
    EXPECT_EQ(object.value("sentences"_L1).toArray().at(0).toObject().keys(),
        (QStringList { u"id"_s, u"segmentIndex"_s, u"text"_s }));
    EXPECT_EQ(object.value("lastPlayedAt"_L1).toString(), u"2026-03-02T11:30:15Z"_s);
    const auto decoded = decode(QJsonDocument(object).toJson());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, session);
}

TEST(ListeningSessionJson, DatesAreWrittenInWholeSeconds)
{
    ListeningSession session = fullSession();
    session.createdAt = utc("2026-03-01T12:00:00.750+02:00");
    EXPECT_EQ(toJson(session)->value("createdAt"_L1).toString(), u"2026-03-01T10:00:00Z"_s);
}

TEST(ListeningSessionJson, UnencodableValuesFailTheEncoding)
{
    ListeningSession noDate = fullSession();
    noDate.createdAt = QDateTime();
    ListeningSession nanOffset = fullSession();
    nanOffset.resumeOffsetSeconds = std::numeric_limits<double>::quiet_NaN();
    ListeningSession infiniteDuration = fullSession();
    infiniteDuration.sentences[0].durationSeconds = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(toJson(noDate));
    EXPECT_FALSE(toJson(nanOffset));
    EXPECT_FALSE(toJson(infiniteDuration));
}

TEST(ListeningSessionJson, LargeStoredIntentSurvivesSaving)
{
    const auto decoded = decode(readingWith(
        R"({"id":0,"text":"x","segmentIndex":0,"transcriptRuns":[{"text":"x","intent":15101912594050682417}]})"));
    ASSERT_TRUE(decoded);
    const auto saved = decode(QJsonDocument(*toJson(*decoded)).toJson());
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, *decoded);
}

namespace {

Decoded<ListeningSession> decodedWithIntent(const char *intent)
{
    const QByteArray sentence
        = QByteArray(R"({"id":0,"text":"x","segmentIndex":0,"transcriptRuns":[{"text":"x","intent":)")
        + QByteArray(intent) + QByteArray("}]}");
    QJsonParseError error;
    const QByteArray text = readingWith(sentence.constData());
    auto decoded = fromJson<ListeningSession>(json::parseDocument(text, &error).object());
    EXPECT_TRUE(streamed(text) == decoded) << "streamed differently: " << intent;
    return decoded;
}

} // namespace

TEST(ListeningSessionJson, UnsignedIntentsDecodeAndSaveExactly)
{
    for (const char *intent :
        { "9223372036854775807", "9223372036854775808", "15101912594050682417", "18446744073709551615" }) {
        const auto decoded = decodedWithIntent(intent);
        ASSERT_TRUE(decoded) << intent;
        EXPECT_EQ(decoded->sentences[0].transcriptRuns->at(0).intent, QByteArray(intent).toULongLong())
            << intent;
        const QByteArray saved = json::compactBytes(*toJson(*decoded));
        const QByteArray written = QByteArray(R"("intent":)") + QByteArray(intent) + QByteArray(",");
        EXPECT_TRUE(saved.contains(written)) << saved.constData();
    }
    // Beyond 64 bits or negative: still not an unsigned 64-bit number.
    for (const char *intent : { "18446744073709551616", "-9223372036854775809" })
        EXPECT_FALSE(decodedWithIntent(intent)) << intent;
    // Strings that look like numbers stay strings.
    QJsonParseError error;
    const QJsonDocument text
        = json::parseDocument(R"({"t":"18446744073709551615 \" 18446744073709551615"})", &error);
    EXPECT_EQ(text.object().value(u"t"_s).toString(), u"18446744073709551615 \" 18446744073709551615"_s);
}

TEST(TranscriptBlockJson, CasesAreObjectsWithOneKey)
{
    EXPECT_EQ(QJsonDocument(toJson(TranscriptBlock::heading(2))).toJson(QJsonDocument::Compact),
        R"({"heading":{"_0":2}})");
    EXPECT_EQ(QJsonDocument(toJson(TranscriptBlock::numbered(u"4)"_s))).toJson(QJsonDocument::Compact),
        R"j({"numbered":{"_0":"4)"}})j");
    EXPECT_EQ(
        QJsonDocument(toJson(TranscriptBlock::bullet())).toJson(QJsonDocument::Compact), R"({"bullet":{}})");
    EXPECT_EQ(
        QJsonDocument(toJson(TranscriptBlock::quote())).toJson(QJsonDocument::Compact), R"({"quote":{}})");
}

struct DecodingCase {
    const char *name;
    QByteArray json;
    const char *failsAt; // coding path of the failure; nullptr when it decodes
    const char *description = nullptr; // expected debugDescription of a failure

    friend void PrintTo(const DecodingCase &row, std::ostream *out) { *out << row.name; }
};

class StoredReadingDecoding : public testing::TestWithParam<DecodingCase> { };

TEST_P(StoredReadingDecoding, AcceptsOrRefuses)
{
    const DecodingCase &row = GetParam();
    const auto decoded = decode(row.json);
    EXPECT_TRUE(streamed(row.json) == decoded) << "streamed differently: " << row.json.constData();
    ASSERT_EQ(decoded.has_value(), row.failsAt == nullptr) << row.json.constData();
    if (decoded)
        return;
    EXPECT_EQ(decoded.error().codingPath, QString::fromUtf8(row.failsAt));
    if (row.description) {
        EXPECT_EQ(decoded.error().debugDescription, QString::fromUtf8(row.description));
    }
}

INSTANTIATE_TEST_SUITE_P(Records, StoredReadingDecoding,
    testing::Values(
        DecodingCase { "minimalSentence", readingWith(R"({"id":0,"text":"a","segmentIndex":0})"), nullptr },
        DecodingCase { "sentenceWithoutSegmentIndex", readingWith(R"({"id":0,"text":"a"})"),
            "sentences[0].segmentIndex" },
        DecodingCase { "requiredFieldNull", readingWith(R"({"id":0,"text":null,"segmentIndex":0})"),
            "sentences[0].text" },
        DecodingCase { "optionalFieldNull",
            readingWith(R"({"id":0,"text":"a","segmentIndex":0,"spokenText":null})"), nullptr },
        DecodingCase { "unknownKeysIgnored",
            readingWith(R"({"id":0,"text":"a","segmentIndex":0,"x":[1]})", R"(,"y":1)"), nullptr },
        DecodingCase { "booleanForInteger", readingWith(R"({"id":true,"text":"a","segmentIndex":0})"),
            "sentences[0].id" },
        DecodingCase { "fractionForInteger", readingWith(R"({"id":0,"text":"a","segmentIndex":1.5})"),
            "sentences[0].segmentIndex" },
        DecodingCase {
            "numberForText", readingWith(R"({"id":0,"text":7,"segmentIndex":0})"), "sentences[0].text" },
        DecodingCase { "textForDouble",
            readingWith(R"({"id":0,"text":"a","segmentIndex":0,"durationSeconds":"1"})"),
            "sentences[0].durationSeconds" },
        DecodingCase { "booleanForBoolean",
            readingWith(R"({"id":0,"text":"a","segmentIndex":0,"isHeading":1})"), "sentences[0].isHeading" },
        DecodingCase { "slotKindRawValue",
            readingWith(R"({"id":0,"text":"a","segmentIndex":0,"slotKind":"image_alt"})"), nullptr },
        DecodingCase { "slotKindLetterCase",
            readingWith(R"({"id":0,"text":"a","segmentIndex":0,"slotKind":"Table"})"),
            "sentences[0].slotKind" },
        DecodingCase { "slotKindForeign",
            readingWith(R"({"id":0,"text":"a","segmentIndex":0,"slotKind":"imageAlt"})"),
            "sentences[0].slotKind" },
        DecodingCase { "blockTwoCases",
            readingWith(R"({"id":0,"text":"a","segmentIndex":0,"transcriptBlock":{"bullet":{},"quote":{}}})"),
            "sentences[0].transcriptBlock", "Invalid number of keys found, expected one." },
        DecodingCase { "blockNoCase",
            readingWith(R"({"id":0,"text":"a","segmentIndex":0,"transcriptBlock":{}})"),
            "sentences[0].transcriptBlock", "Invalid number of keys found, expected one." },
        DecodingCase { "blockCaseAndForeignKey",
            readingWith(R"({"id":0,"text":"a","segmentIndex":0,"transcriptBlock":{"bullet":{},"x":1}})"),
            nullptr },
        DecodingCase { "blockCaseNotObject",
            readingWith(R"({"id":0,"text":"a","segmentIndex":0,"transcriptBlock":{"quote":true}})"),
            "sentences[0].transcriptBlock.quote" },
        DecodingCase { "headingWithoutLevel",
            readingWith(R"({"id":0,"text":"a","segmentIndex":0,"transcriptBlock":{"heading":{}}})"),
            "sentences[0].transcriptBlock.heading._0" },
        DecodingCase { "headingFractionalLevel",
            readingWith(R"({"id":0,"text":"a","segmentIndex":0,"transcriptBlock":{"heading":{"_0":1.5}}})"),
            "sentences[0].transcriptBlock.heading._0" },
        DecodingCase { "numberedMarkerNumber",
            readingWith(R"({"id":0,"text":"a","segmentIndex":0,"transcriptBlock":{"numbered":{"_0":3}}})"),
            "sentences[0].transcriptBlock.numbered._0" },
        DecodingCase { "negativeIntent",
            readingWith(
                R"({"id":0,"text":"a","segmentIndex":0,"transcriptRuns":[{"text":"a","intent":-1}]})"),
            "sentences[0].transcriptRuns[0].intent" },
        DecodingCase { "emptyLink",
            readingWith(
                R"({"id":0,"text":"a","segmentIndex":0,"transcriptRuns":[{"text":"a","intent":0,"link":""}]})"),
            "sentences[0].transcriptRuns[0].link" },
        DecodingCase { "unparsableLink",
            readingWith(
                R"({"id":0,"text":"a","segmentIndex":0,"transcriptRuns":[{"text":"a","intent":4,"link":"http://[::1"}]})"),
            "sentences[0].transcriptRuns[0].link" },
        DecodingCase { "provenanceMissingModel",
            readingWith(
                R"({"id":0,"text":"a","segmentIndex":0,"voiceProvenance":{"requestedVoice":"x",)"
                R"("requestedProvider":"x","requestedModel":"x","actualVoice":"x","actualProvider":"x"}})"),
            "sentences[0].voiceProvenance.actualModel" },
        DecodingCase { "provenanceUnchecked",
            readingWith(
                R"({"id":0,"text":"a","segmentIndex":0,"voiceProvenance":{"requestedVoice":"x",)"
                R"("requestedProvider":"x","requestedModel":"","actualVoice":"x","actualProvider":"x",)"
                R"("actualModel":"x","fallbackReason":"other"}})"),
            nullptr },
        DecodingCase { "slotWithoutIsHeading",
            readingWith(R"({"id":0,"text":"a","segmentIndex":0})",
                R"(,"slots":[{"id":"s0","kind":"sentence","text":"a","sentenceIndices":[0],)"
                R"("isParagraphStart":true}])"),
            "slots[0].isHeading" },
        DecodingCase { "slotComplete",
            readingWith(R"({"id":0,"text":"a","segmentIndex":0})",
                R"(,"slots":[{"id":"s0","kind":"code","text":"a","sentenceIndices":[0],)"
                R"("isParagraphStart":true,"isHeading":false}])"),
            nullptr },
        DecodingCase { "sentencesNotArray",
            QByteArray(R"({"id":"A","title":"T","sourceDescription":"S","createdAt":"2026-01-01T00:00:00Z",)"
                       R"("lastPlayedAt":"2026-01-02T00:00:00Z","resumeSentenceIndex":0,)"
                       R"("resumeOffsetSeconds":0,"sentences":{}})"),
            "sentences" },
        DecodingCase { "fractionalSeconds",
            QByteArray(
                R"({"id":"A","title":"T","sourceDescription":"S","createdAt":"2026-01-01T00:00:00.5Z",)"
                R"("lastPlayedAt":"2026-01-02T00:00:00Z","resumeSentenceIndex":0,)"
                R"("resumeOffsetSeconds":0,"sentences":[]})"),
            "createdAt" },
        DecodingCase { "dateWithoutZone",
            QByteArray(R"({"id":"A","title":"T","sourceDescription":"S","createdAt":"2026-01-01T00:00:00",)"
                       R"("lastPlayedAt":"2026-01-02T00:00:00Z","resumeSentenceIndex":0,)"
                       R"("resumeOffsetSeconds":0,"sentences":[]})"),
            "createdAt" },
        DecodingCase { "dateWithOffset",
            QByteArray(
                R"({"id":"A","title":"T","sourceDescription":"S","createdAt":"2026-01-01T02:00:00+02:00",)"
                R"("lastPlayedAt":"2026-01-02T00:00:00Z","resumeSentenceIndex":0,)"
                R"("resumeOffsetSeconds":0,"sentences":[]})"),
            nullptr },
        DecodingCase { "sentenceNotAnObject", readingWith("[]"), "sentences[0]" }),
    [](const testing::TestParamInfo<DecodingCase> &info) { return std::string(info.param.name); });

TEST(ListeningSessionJson, DecodedOptionalsAreAbsentAndSlotKindMaps)
{
    const auto decoded = decode(
        readingWith(R"({"id":0,"text":"a","segmentIndex":0,"slotKind":"image_alt","spokenText":null})"));
    ASSERT_TRUE(decoded);
    const Sentence &sentence = decoded->sentences.at(0);
    EXPECT_EQ(sentence.slotKind, SlotKind::imageAlt);
    EXPECT_FALSE(
        sentence.spokenText || sentence.isHeading || sentence.audioFileName || sentence.transcriptBlock);
    EXPECT_FALSE(decoded->slots || decoded->expandedAcronyms || decoded->isCompleted);
    EXPECT_EQ(decoded->createdAt, utc("2026-01-01T00:00:00Z"));
}

TEST(ListeningSessionEquality, ComparesEveryStoredField)
{
    const ListeningSession session = fullSession();
    ListeningSession longer = session;
    longer.sentences[0].durationSeconds = 1.5;
    ListeningSession noBlock = session;
    noBlock.sentences[0].transcriptBlock.reset();
    ListeningSession otherLevel = session;
    otherLevel.sentences[0].transcriptBlock = TranscriptBlock::heading(3);
    ListeningSession played = session;
    played.lastPlayedAt = played.lastPlayedAt.addSecs(1);
    EXPECT_NE(longer, session);
    EXPECT_NE(noBlock, session);
    EXPECT_NE(otherLevel, session);
    EXPECT_NE(played, session);
}

TEST(ListeningSessionEquality, TextComparesByCanonicalEquivalence)
{
    const ListeningSession composed = fullSession();
    ListeningSession decomposed = composed;
    decomposed.sentences[0].text = u"Cafe\u0301 notes"_s;
    (*decomposed.slots)[0].text = u"Cafe\u0301 notes"_s;
    EXPECT_EQ(decomposed, composed);
    EXPECT_EQ(qHash(decomposed), qHash(composed));
    decomposed.sentences[0].text = u"Cafe notes"_s;
    EXPECT_NE(decomposed, composed);
}

TEST(RawValues, CasesComeFromExactRawValuesOnly)
{
    EXPECT_EQ(fromRawValue<SlotKind>(u"image_alt"), SlotKind::imageAlt);
    EXPECT_EQ(fromRawValue<SlotKind>(u"Sentence"), std::nullopt);
    EXPECT_EQ(fromRawValue<AutoDeletePolicy>(u"24h"), AutoDeletePolicy::hours24);
    EXPECT_EQ(fromRawValue<AutoDeletePolicy>(u"7D"), std::nullopt);
    QStringList raw;
    for (const SlotKind kind : EnumCases<SlotKind>::all)
        raw << rawValue(kind);
    EXPECT_EQ(raw, (QStringList { u"sentence"_s, u"table"_s, u"code"_s, u"image_alt"_s }));
}
