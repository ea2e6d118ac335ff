#include "platform/speech/EspeakSynthesizer.h"

#include "platform/audio/AudioGraph.h"
#include "platform/audio/WavFileSink.h"
#include "platform/speech/EspeakWorker.h"
#include "support/SteppedAudioOutput.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cstdlib>
#include <gtest/gtest.h>

namespace oravel {
namespace {

using namespace std::chrono_literals;

// Records the synthesiser's events in order.
class RecordingDelegate final : public SpeechSynthesizerDelegate {
public:
    void speechDidStart(const SpeechUtterancePtr &u) override { events.emplace_back("start", u); }
    void speechDidFinish(const SpeechUtterancePtr &u) override { events.emplace_back("finish", u); }
    void speechDidCancel(const SpeechUtterancePtr &u) override { events.emplace_back("cancel", u); }
    std::vector<std::pair<std::string, SpeechUtterancePtr>> events;
};

SpeechUtterancePtr utterance(const char *text, std::optional<SpeechVoice> voice = std::nullopt)
{
    auto result = std::make_shared<SpeechUtterance>();
    result->text = QString::fromUtf8(text);
    result->voice = std::move(voice);
    result->postUtteranceDelaySeconds = 0.08;
    return result;
}

// The left channel of a 16-bit stereo WAV file written by WavFileSink.
std::vector<qint16> leftChannel(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    std::vector<qint16> samples;
    for (qsizetype offset = 44; offset + 4 <= bytes.size(); offset += 4)
        samples.push_back(qFromLittleEndian<qint16>(bytes.constData() + offset));
    return samples;
}

class EspeakSynthesizerTest : public testing::Test {
protected:
    EspeakSynthesizerTest()
        : wavPath(dir.filePath(QStringLiteral("voice.wav")))
        , graph(
              std::make_unique<AudioGraph>([path = wavPath] { return std::make_unique<WavFileSink>(path); }))
        , synthesizer(std::make_unique<EspeakSynthesizer>(*graph))
    {
        synthesizer->setDelegate(&delegate);
    }

    bool waitForEvents(std::size_t count)
    {
        return QTest::qWaitFor([&] { return delegate.events.size() >= count; }, 20000);
    }

    // Plays into an output whose time the test moves instead of the file.
    void useSteppedOutput()
    {
        synthesizer.reset();
        graph = std::make_unique<AudioGraph>(stepped.factory());
        synthesizer = std::make_unique<EspeakSynthesizer>(*graph);
        synthesizer->setDelegate(&delegate);
    }
    bool advanceUntilEvents(std::size_t count)
    {
        return stepped.advanceUntil([&] { return delegate.events.size() >= count; });
    }

    QTemporaryDir dir;
    test::SteppedAudioOutput stepped;
    QString wavPath;
    std::unique_ptr<AudioGraph> graph;
    std::unique_ptr<EspeakSynthesizer> synthesizer;
    RecordingDelegate delegate;
};

TEST_F(EspeakSynthesizerTest, SpeaksAnUtteranceIntoTheOutput)
{
    const auto english = synthesizer->voiceForLanguage(QStringLiteral("en-US"));
    ASSERT_TRUE(english.has_value());
    const auto spoken = utterance("The system voice reads this sentence aloud.", english);
    synthesizer->speak(spoken);
    EXPECT_FALSE(synthesizer->isSpeaking()); // nothing heard yet
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(delegate.events[0], std::pair(std::string("start"), spoken));
    EXPECT_TRUE(synthesizer->isSpeaking());
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(delegate.events[1], std::pair(std::string("finish"), spoken));
    EXPECT_FALSE(synthesizer->isSpeaking());
    synthesizer.reset();
    graph.reset(); // closes the file

    const std::vector<qint16> samples = leftChannel(wavPath);
    std::size_t loud = 0;
    std::size_t first = samples.size();
    std::size_t last = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > 300) {
            ++loud;
            first = std::min(first, i);
            last = i;
        }
    }
    ASSERT_GT(loud, 0u);
    // Seven words at 175 words a minute: between one and five seconds.
    const double seconds = static_cast<double>(last - first) / 48000;
    EXPECT_GT(seconds, 1.0);
    EXPECT_LT(seconds, 5.0);
    EXPECT_GT(loud, 48000u / 4);
}

TEST_F(EspeakSynthesizerTest, PausesAtAWordAndContinues)
{
    useSteppedOutput();
    const auto spoken = utterance("One two three four five six seven eight nine ten.");
    synthesizer->speak(spoken);
    ASSERT_TRUE(advanceUntilEvents(1));
    EXPECT_TRUE(synthesizer->pauseSpeaking(SpeechBoundary::word));
    EXPECT_TRUE(synthesizer->isPaused());
    EXPECT_FALSE(synthesizer->pauseSpeaking(SpeechBoundary::word));
    // Queued behind the utterance on the synthesis thread: once it answers,
    // every word is on the node, which cannot run dry before the pause.
    ASSERT_FALSE(EspeakWorker::instance().voices().empty());
    // The word being spoken ends, then the position holds still.
    const PlayerNode &node = graph->voiceNode();
    std::int64_t position = -1;
    for (int i = 0; i < 50 && node.renderedFrames() != position; ++i) {
        position = node.renderedFrames();
        ASSERT_TRUE(stepped.advance(150ms));
    }
    ASSERT_TRUE(stepped.advance(300ms));
    EXPECT_EQ(node.renderedFrames(), position);
    EXPECT_EQ(delegate.events.size(), 1u);
    EXPECT_TRUE(synthesizer->continueSpeaking());
    EXPECT_FALSE(synthesizer->isPaused());
    ASSERT_TRUE(advanceUntilEvents(2));
    EXPECT_EQ(delegate.events[1].first, "finish");
}

TEST_F(EspeakSynthesizerTest, StopDropsTheUtteranceWithoutEvents)
{
    synthesizer->speak(utterance("This sentence is cut short before its end arrives."));
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_TRUE(synthesizer->stopSpeaking(SpeechBoundary::immediate));
    EXPECT_FALSE(synthesizer->isSpeaking());
    EXPECT_EQ(delegate.events.size(), 1u);
    // The next utterance plays normally. It is synthesised after the stopped
    // one on the one synthesis thread and heard after it on the node, so a
    // late event of the stopped one would come before the next one's.
    const auto next = utterance("Next.");
    synthesizer->speak(next);
    ASSERT_TRUE(waitForEvents(3));
    EXPECT_EQ(delegate.events[1], std::pair(std::string("start"), next));
    EXPECT_EQ(delegate.events[2], std::pair(std::string("finish"), next));
}

TEST_F(EspeakSynthesizerTest, UnknownVoiceIsCancelled)
{
    const auto spoken = utterance("Hello.", SpeechVoice { QStringLiteral("no/such-voice"), {}, {}, 0 });
    synthesizer->speak(spoken);
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(delegate.events[0], std::pair(std::string("cancel"), spoken));
}

TEST_F(EspeakSynthesizerTest, ListsBuiltInVoicesByLanguageTag)
{
    const QList<SpeechVoice> voices = synthesizer->speechVoices();
    ASSERT_FALSE(voices.isEmpty());
    const auto english = synthesizer->voiceForLanguage(QStringLiteral("en-US"));
    ASSERT_TRUE(english.has_value());
    EXPECT_EQ(english->language, QStringLiteral("en-US"));
    for (const SpeechVoice &voice : voices)
        EXPECT_FALSE(voice.identifier.startsWith(QLatin1String("mb/"))) << qPrintable(voice.identifier);
}

TEST(EspeakRate, MapsTheRateScaleToWordsPerMinute)
{
    const std::pair<float, int> cases[] = {
        { 0.5f, 175 },
        { 0.82f, 350 },
        { 0.92302f, 438 },
        { 0.36719f, 131 },
        { 0.0f, 80 },
        { 1.0f, 450 },
    };
    for (const auto &[rate, words] : cases)
        EXPECT_EQ(EspeakSynthesizer::wordsPerMinute(rate), words) << rate;
}

TEST(EspeakLanguage, NormalisesTags)
{
    const std::pair<const char *, const char *> cases[] = {
        { "en-us", "en-US" },
        { "en-gb-scotland", "en-GB-scotland" },
        { "en", "en" },
        { "zh-hant-tw", "zh-Hant-TW" },
        { "EN-US", "en-US" },
    };
    for (const auto &[espeak, tag] : cases)
        EXPECT_EQ(EspeakSynthesizer::languageTag(QString::fromUtf8(espeak)), QString::fromUtf8(tag))
            << espeak;
}

} // namespace
} // namespace oravel
