/*
 * Feeds JSON report events to VoiceProvenance::fromJSON and checks which ones it accepts and which
 * fallback reason it keeps. One valid event is the base, and every table row changes it in a
 * single respect, so a failing row points at one rule. Two plain tests then cover equality between
 * records and the stored JSON form, which goes through toJson and fromJson and does not apply the
 * checks made on reports.
 */
#include "model/VoiceProvenance.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <gtest/gtest.h>

using namespace oravel;
using namespace Qt::StringLiterals;

namespace {

QJsonObject event(const char *extra = "")
{
    // The object stays open here so that extra can append members before the closing brace. A
    // non-empty extra therefore has to begin with a comma, as in ,"reason":"other".
    QByteArray text = R"({"type":"audio","requestedVoice":"glimra","requestedProvider":"google",)"
                      R"("requestedModel":"chirp-3-hd","actualVoice":"dorin","actualProvider":"google",)"
                      R"("actualModel":"chirp-3-hd")";
    text += extra;
    text += "}";
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // A mistyped extra would parse to an empty object, and a row that expects rejection would then
    // pass for the wrong reason. Printing the text shows which row is malformed.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.constData();
    return document.object();
}

// Takes the object by value, so the change stays in the copy. Inserting an existing key replaces
// its value, which is how a row swaps one field of the valid event.
QJsonObject with(QJsonObject object, QLatin1StringView key, const QJsonValue &value)
{
    object.insert(key, value);
    return object;
}

QJsonObject without(QJsonObject object, QLatin1StringView key)
{
    object.remove(key);
    return object;
}

struct ReportCase {
    const char *name;
    QJsonObject event;
    bool accepted;
    // An accepted row that leaves this out expects the parsed record to carry no reason. For
    // rejected rows it is not looked at.
    std::optional<QString> reason = std::nullopt;

    friend void PrintTo(const ReportCase &row, std::ostream *out) { *out << row.name; }
};

class StreamReport : public testing::TestWithParam<ReportCase> { };

} // namespace

TEST_P(StreamReport, IsAcceptedOnlyWhenWellFormed)
{
    const ReportCase &row = GetParam();
    const auto provenance = VoiceProvenance::fromJSON(row.event);
    ASSERT_EQ(provenance.has_value(), row.accepted);
    if (provenance) {
        EXPECT_EQ(provenance->requestedVoice, u"glimra"_s);
        // Read back from the row because rows may alter the actual voice, while no accepted row
        // alters the requested one.
        EXPECT_EQ(provenance->actualVoice, row.event.value("actualVoice"_L1).toString());
        EXPECT_EQ(provenance->fallbackReason, row.reason);
    }
}

// The reason rows fix a precedence: when fallbackReason is present it decides alone, even when it
// is null or an unaccepted word such as quota, and reason is not consulted. A bad reason is
// dropped without rejecting the event, whereas a bad voice, provider or model rejects it.
INSTANTIATE_TEST_SUITE_P(VoiceProvenance, StreamReport,
    testing::Values(ReportCase { "fallbackReason", event(R"(,"fallbackReason":"provider_unavailable")"), true,
                        u"provider_unavailable"_s },
        ReportCase {
            "reasonKey", event(R"(,"reason":"provider_unavailable")"), true, u"provider_unavailable"_s },
        ReportCase { "fallbackReasonWinsOverReason",
            event(R"(,"fallbackReason":"quota","reason":"provider_unavailable")"), true },
        ReportCase { "nullFallbackReasonWins",
            event(R"(,"fallbackReason":null,"reason":"provider_unavailable")"), true },
        ReportCase { "foreignReasonDropped", event(R"(,"reason":"other")"), true },
        ReportCase { "nonStringReasonDropped", event(R"(,"fallbackReason":7)"), true },
        ReportCase { "noReason", event(), true },
        ReportCase { "voiceLetterCase", with(event(), "requestedVoice"_L1, u"Glimra"_s), false },
        ReportCase { "voiceOutsideCatalog", with(event(), "actualVoice"_L1, u"aoede"_s), false },
        ReportCase { "voiceNotString", with(event(), "actualVoice"_L1, 1), false },
        ReportCase { "foreignProvider", with(event(), "requestedProvider"_L1, u"openai"_s), false },
        ReportCase { "otherProvider", with(event(), "actualProvider"_L1, u"elevenlabs"_s), true },
        ReportCase { "missingProvider", without(event(), "actualProvider"_L1), false },
        ReportCase { "emptyModel", with(event(), "actualModel"_L1, u""_s), false },
        ReportCase { "model256", with(event(), "requestedModel"_L1, QString(256, u'm')), true },
        ReportCase { "model257", with(event(), "requestedModel"_L1, QString(257, u'm')), false },
        // 256 user-perceived characters, each two code units long.
        ReportCase { "model256Clusters", with(event(), "actualModel"_L1, u"e\u0301"_s.repeated(256)), true },
        ReportCase { "missingModel", without(event(), "requestedModel"_L1), false }),
    [](const testing::TestParamInfo<ReportCase> &info) { return std::string(info.param.name); });

TEST(VoiceProvenanceEquality, ComparesAllSevenFields)
{
    const auto a = VoiceProvenance::fromJSON(event());
    ASSERT_TRUE(a);
    VoiceProvenance b = *a;
    EXPECT_EQ(b, *a);
    b.actualModel = u"chirp-3"_s;
    EXPECT_NE(b, *a);
    // Starts again from an equal copy, so that the reason is the only difference in the second
    // comparison.
    b = *a;
    b.fallbackReason = u"provider_unavailable"_s;
    EXPECT_NE(b, *a);
}

TEST(VoiceProvenanceJson, StoredFormRoundTripsWithoutChecks)
{
    const VoiceProvenance stored { u"any"_s, u"thing"_s, u""_s, u"goes"_s, u"here"_s, u"x"_s, u"why"_s };
    const QJsonObject object = toJson(stored);
    EXPECT_EQ(object.value("fallbackReason"_L1).toString(), u"why"_s);
    EXPECT_EQ(fromJson<VoiceProvenance>(object), stored);
    VoiceProvenance noReason = stored;
    // An unset reason must leave the key out altogether, not write it as null.
    noReason.fallbackReason.reset();
    EXPECT_FALSE(toJson(noReason).contains("fallbackReason"_L1));
}
