#include "backend/SynthesisReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace oravel;
using Kind = BackendError::Kind;

namespace {

const QString slotID = QStringLiteral("s1");
const QString voiceID = QStringLiteral("glimra");

QJsonObject event(const QString &type, QJsonObject fields = {})
{
    fields.insert(QStringLiteral("type"), type);
    return fields;
}

QJsonObject audio(const QByteArray &bytes = "mp3-bytes", QJsonObject fields = {})
{
    fields.insert(QStringLiteral("data"), QString::fromLatin1(bytes.toBase64()));
    return event(QStringLiteral("audio"), fields);
}

QJsonObject provenance(
    const QString &actualVoice = QStringLiteral("glimra"), const QString &requested = voiceID)
{
    return { { QStringLiteral("requestedVoice"), requested },
        { QStringLiteral("requestedProvider"), QStringLiteral("google") },
        { QStringLiteral("requestedModel"), QStringLiteral("chirp") },
        { QStringLiteral("actualVoice"), actualVoice },
        { QStringLiteral("actualProvider"), QStringLiteral("google") },
        { QStringLiteral("actualModel"), QStringLiteral("chirp") } };
}

QJsonObject merged(QJsonObject a, const QJsonObject &b)
{
    for (auto it = b.begin(); it != b.end(); ++it)
        a.insert(it.key(), it.value());
    return a;
}

QByteArray body(const QList<QJsonObject> &events)
{
    QByteArray text;
    for (const QJsonObject &e : events)
        text += QJsonDocument(e).toJson(QJsonDocument::Compact) + '\n';
    return text;
}

const QJsonObject start = event(QStringLiteral("start"));
const QJsonObject done = event(QStringLiteral("done"));

struct Parsed {
    std::expected<SynthesisResult, BackendError> result;
    QList<QStringList> recorded;
};

Parsed parse(const QByteArray &text)
{
    Parsed parsed { std::unexpected(BackendError {}), {} };
    parsed.result = SynthesisReply::parse(
        text, slotID, voiceID, [&parsed](const QStringList &list) { parsed.recorded.append(list); });
    return parsed;
}

struct FailureCase {
    const char *name;
    QByteArray body;
    BackendError error;
};

class SynthesisReplyFailures : public testing::TestWithParam<FailureCase> { };

TEST_P(SynthesisReplyFailures, MapsTheReply)
{
    const auto parsed = parse(GetParam().body);
    ASSERT_FALSE(parsed.result.has_value());
    EXPECT_EQ(parsed.result.error(), GetParam().error);
}

const BackendError bad = BackendError::of(Kind::badResponse);
const QJsonObject sid { { QStringLiteral("slotId"), QStringLiteral("other") } };

INSTANTIATE_TEST_SUITE_P(Order, SynthesisReplyFailures,
    testing::Values(FailureCase { "Empty", "", bad }, FailureCase { "OnlyLineFeeds", "\n\n\n", bad },
        FailureCase { "NotUtf8", "\xff\n", bad }, FailureCase { "NotAnObject", "[1]\n", bad },
        FailureCase { "TypeNotText", body({ QJsonObject { { QStringLiteral("type"), 3 } } }), bad },
        FailureCase { "DoneBeforeAudio", body({ start, done }), bad },
        FailureCase { "SecondStart", body({ start, start, audio(), done }), bad },
        FailureCase { "EventAfterDone", body({ start, audio(), done, audio() }), bad },
        FailureCase { "ErrorAfterDone", body({ start, audio(), done, event(QStringLiteral("error")) }), bad },
        FailureCase { "AudioBeforeStart", body({ audio(), start, done }), bad },
        FailureCase { "NoDone", body({ start, audio() }), bad },
        FailureCase { "ForeignSlotId", body({ start, merged(audio(), sid), done }), bad },
        FailureCase { "ErrorOfForeignSlot", body({ merged(event(QStringLiteral("error")), sid) }), bad },
        FailureCase { "StartWithTwoIds",
            body({ event(QStringLiteral("start"),
                       { { QStringLiteral("slotIds"), QJsonArray { slotID, QStringLiteral("s2") } } }),
                audio(), done }),
            bad },
        FailureCase { "EmptyAudio",
            body({ start, event(QStringLiteral("audio"), { { QStringLiteral("data"), QString() } }), done }),
            bad },
        FailureCase { "AudioNotBase64",
            body({ start,
                event(QStringLiteral("audio"), { { QStringLiteral("data"), QStringLiteral("a-b_") } }),
                done }),
            bad },
        FailureCase { "AudioUnpadded",
            body({ start,
                event(QStringLiteral("audio"), { { QStringLiteral("data"), QStringLiteral("YWJj ZA") } }),
                done }),
            bad },
        FailureCase { "AudioMissing", body({ start, event(QStringLiteral("audio")), done }), bad },
        FailureCase { "ProvenanceForAnotherVoice",
            body({ start, merged(audio(), provenance(QStringLiteral("dorin"), QStringLiteral("dorin"))),
                done }),
            bad },
        FailureCase { "ProvenanceChangesAfterAudio",
            body({ start, merged(audio(), provenance()), merged(audio(), provenance(QStringLiteral("dorin"))),
                done }),
            bad },
        FailureCase { "StudioVoice",
            body({ event(QStringLiteral("error"),
                { { QStringLiteral("error"), QStringLiteral("studio_voice_requires_account") } }) }),
            BackendError::of(Kind::studioVoiceRequiresAccount) },
        FailureCase { "AccountRequired",
            body({ start,
                event(QStringLiteral("error"),
                    { { QStringLiteral("error"),
                        QJsonObject {
                            { QStringLiteral("code"), QStringLiteral("account_required") } } } }) }),
            BackendError::of(Kind::accountRequired) },
        FailureCase { "OtherCode",
            body({ event(
                QStringLiteral("error"), { { QStringLiteral("code"), QStringLiteral("tts_failed") } }) }),
            BackendError::of(Kind::synthesisUnavailable) },
        FailureCase { "NoCode", body({ start, audio(), event(QStringLiteral("error")) }),
            BackendError::of(Kind::synthesisUnavailable) }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SynthesisReply, JoinsAudioWithoutProvenanceOrDuration)
{
    const auto parsed = parse(body({ start, audio("abc"), audio("def"), done }));
    ASSERT_TRUE(parsed.result);
    EXPECT_EQ(parsed.result->audioData, QByteArray("abcdef"));
    EXPECT_FALSE(parsed.result->voiceProvenance);
    EXPECT_FALSE(parsed.result->durationSeconds);
}

TEST(SynthesisReply, DurationFollowsTheLastSentenceEnd)
{
    const QJsonObject estimated
        = event(QStringLiteral("sentence_end"), { { QStringLiteral("estimatedSeconds"), 2.5 } });
    const QJsonObject measured = event(QStringLiteral("sentence_end"),
        { { QStringLiteral("durationSeconds"), 1.25 }, { QStringLiteral("estimatedSeconds"), 9 } });
    const QJsonObject neither = event(
        QStringLiteral("sentence_end"), { { QStringLiteral("durationSeconds"), QStringLiteral("2") } });
    EXPECT_EQ(parse(body({ start, audio(), estimated, done })).result->durationSeconds, 2.5);
    EXPECT_EQ(parse(body({ start, audio(), measured, done })).result->durationSeconds, 1.25);
    EXPECT_EQ(
        parse(body({ start, audio(), estimated, neither, done })).result->durationSeconds, std::nullopt);
}

TEST(SynthesisReply, ProvenanceMayChangeUntilTheFirstChunk)
{
    const QJsonObject fallback
        = merged(event(QStringLiteral("voice_fallback")), provenance(QStringLiteral("dorin")));
    const auto parsed = parse(body({ start, merged(event(QStringLiteral("voice_fallback")), provenance()),
        fallback, merged(audio(), provenance(QStringLiteral("dorin"))), done }));
    ASSERT_TRUE(parsed.result);
    ASSERT_TRUE(parsed.result->voiceProvenance);
    EXPECT_EQ(parsed.result->voiceProvenance->actualVoice, QStringLiteral("dorin"));
}

TEST(SynthesisReply, UnknownEventsAfterStartAndBlankLinesAreIgnored)
{
    QByteArray text = body({ start, event(QStringLiteral("progress")), audio(), done });
    text.replace("\n", "\n\n");
    EXPECT_TRUE(parse(text).result);
    EXPECT_TRUE(
        parse(body({ event(QStringLiteral("start"), { { QStringLiteral("slotIds"), QJsonArray { slotID } } }),
                  audio(), done }))
            .result);
}

TEST(SynthesisReply, NewlyExpandedIsRecordedEvenWhenTheReplyFailsLater)
{
    const QJsonObject withAcronyms
        = merged(audio(), { { QStringLiteral("newlyExpanded"), QJsonArray { QStringLiteral("NASA") } } });
    const auto parsed = parse(body({ start, withAcronyms, event(QStringLiteral("error")) }));
    EXPECT_FALSE(parsed.result);
    EXPECT_EQ(parsed.recorded, QList<QStringList> { QStringList { QStringLiteral("NASA") } });
}

} // namespace
