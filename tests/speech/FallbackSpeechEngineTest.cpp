#include "playback/FallbackSpeechEngine.h"

#include "FakeSpeechSynthesizer.h"
#include "playback/FakeClock.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace oravel {
namespace {

using namespace std::chrono_literals;
using test::FakeClock;
using test::FakeSpeechSynthesizer;

const SpeechVoice kSamantha { QStringLiteral("voice.samantha"), QStringLiteral("Samantha"),
    QStringLiteral("en-US"), 1 };

constexpr auto kStartup = 60ms;

class FallbackSpeechEngineTest : public testing::Test {
protected:
    FallbackSpeechEngineTest()
    {
        auto owned = std::make_unique<FakeSpeechSynthesizer>();
        synth = owned.get();
        synth->voices = { kSamantha };
        engine = std::make_unique<FallbackSpeechEngine>(std::move(owned), clock, kStartup);
        engine->onSentenceStarted = [this](int i) { events.push_back("started " + std::to_string(i)); };
        engine->onSentenceFinished = [this](int i) { events.push_back("finished " + std::to_string(i)); };
        engine->onSentenceCancelled = [this](int i) { events.push_back("cancelled " + std::to_string(i)); };
        engine->onSentenceFailed = [this](int i) { events.push_back("failed " + std::to_string(i)); };
    }

    ~FallbackSpeechEngineTest() override
    {
        engine.reset();
        deliver(); // a cancelled watchdog ends
    }

    // Delegate events and the watchdog's wake-up reach the engine through the event loop.
    static void deliver()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    void advance(std::chrono::milliseconds by)
    {
        clock->advance(by);
        deliver();
    }
    // Past the time a watchdog fires.
    void passStartup() { advance(kStartup * 2); }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    FakeSpeechSynthesizer *synth = nullptr;
    std::unique_ptr<FallbackSpeechEngine> engine;
    std::vector<std::string> events;
};

TEST_F(FallbackSpeechEngineTest, SpeaksWithThePreferredVoiceAndReportsStartAndFinish)
{
    engine->speak(4, QStringLiteral("Hello there."), 1.0);
    ASSERT_EQ(synth->spoken.size(), 1u);
    const SpeechUtterance &utterance = *synth->spoken[0];
    EXPECT_EQ(utterance.text, QStringLiteral("Hello there."));
    EXPECT_EQ(utterance.voice, kSamantha);
    EXPECT_FLOAT_EQ(utterance.rate, 0.5f);
    EXPECT_FLOAT_EQ(utterance.pitchMultiplier, 1.0f);
    EXPECT_FLOAT_EQ(utterance.volume, 1.0f);
    EXPECT_DOUBLE_EQ(utterance.postUtteranceDelaySeconds, 0.08);
    synth->start(synth->spoken[0]);
    deliver();
    passStartup(); // started: the watchdog is off
    synth->finish(synth->spoken[0]);
    deliver();
    EXPECT_EQ(events, (std::vector<std::string> { "started 4", "finished 4" }));
    EXPECT_EQ(synth->spoken.size(), 1u);
}

TEST_F(FallbackSpeechEngineTest, SynthesiserCancellingReportsCancelled)
{
    engine->speak(2, QStringLiteral("Text"), 1.0);
    synth->start(synth->spoken[0]);
    synth->cancel(synth->spoken[0]);
    deliver();
    EXPECT_EQ(events, (std::vector<std::string> { "started 2", "cancelled 2" }));
}

TEST_F(FallbackSpeechEngineTest, NewRequestStopsTheOldOneSilently)
{
    engine->speak(1, QStringLiteral("First"), 1.0);
    synth->start(synth->spoken[0]);
    deliver();
    engine->speak(2, QStringLiteral("Second"), 1.0);
    EXPECT_EQ(synth->stops, 2); // each speak stops first
    synth->cancel(synth->spoken[0]); // the stopped utterance's late event
    synth->finish(synth->spoken[0]);
    synth->start(synth->spoken[1]);
    deliver();
    EXPECT_EQ(events, (std::vector<std::string> { "started 1", "started 2" }));
}

TEST_F(FallbackSpeechEngineTest, NeverStartingRetriesOnceWithTheDefaultVoiceThenFails)
{
    engine->speak(7, QStringLiteral("Nobody hears this."), 1.0);
    advance(kStartup - 1ms);
    EXPECT_EQ(synth->spoken.size(), 1u);
    advance(1ms);
    ASSERT_EQ(synth->spoken.size(), 2u);
    EXPECT_FALSE(synth->spoken[1]->voice.has_value());
    EXPECT_EQ(synth->spoken[1]->text, QStringLiteral("Nobody hears this."));
    EXPECT_TRUE(events.empty());
    advance(kStartup);
    EXPECT_EQ(events, (std::vector<std::string> { "failed 7" }));
    EXPECT_EQ(synth->spoken.size(), 2u);
    // Idle: late events of either attempt report nothing.
    synth->start(synth->spoken[0]);
    synth->finish(synth->spoken[1]);
    deliver();
    passStartup();
    EXPECT_EQ(events, (std::vector<std::string> { "failed 7" }));
}

TEST_F(FallbackSpeechEngineTest, RetriedUtteranceThatStartsIsReported)
{
    engine->speak(3, QStringLiteral("Late"), 1.0);
    advance(kStartup);
    ASSERT_EQ(synth->spoken.size(), 2u);
    synth->start(synth->spoken[1]);
    deliver();
    passStartup();
    EXPECT_EQ(events, (std::vector<std::string> { "started 3" }));
}

struct WatchdogCase {
    const char *name;
    bool speaking;
    bool paused;
};

class WatchdogSeesActivity : public FallbackSpeechEngineTest,
                             public testing::WithParamInterface<WatchdogCase> { };

TEST_P(WatchdogSeesActivity, CountsAsStarted)
{
    engine->speak(5, QStringLiteral("Text"), 1.0);
    synth->speaking = GetParam().speaking;
    synth->paused = GetParam().paused;
    passStartup();
    passStartup();
    EXPECT_EQ(synth->spoken.size(), 1u);
    EXPECT_TRUE(events.empty());
}

INSTANTIATE_TEST_SUITE_P(States, WatchdogSeesActivity,
    testing::Values(WatchdogCase { "speaking", true, false }, WatchdogCase { "paused", false, true }),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FallbackSpeechEngineTest, PauseBeforeStartSpeaksTheWholeRequestAgainOnResume)
{
    engine->speak(9, QStringLiteral("From the top."), 1.5);
    // The first attempt failed: now on the default voice.
    advance(kStartup);
    ASSERT_EQ(synth->spoken.size(), 2u);
    engine->pause();
    ASSERT_TRUE(engine->pausedBeforeStart().has_value());
    EXPECT_EQ(*engine->pausedBeforeStart(), (SpeechRequest { 9, QStringLiteral("From the top."), 1.5 }));
    synth->start(synth->spoken[1]); // too late: that utterance was dropped
    deliver();
    passStartup();
    EXPECT_TRUE(events.empty());
    engine->resume();
    EXPECT_FALSE(engine->pausedBeforeStart().has_value());
    ASSERT_EQ(synth->spoken.size(), 3u);
    EXPECT_EQ(synth->spoken[2]->voice, kSamantha); // preferred voice again
    EXPECT_EQ(synth->spoken[2]->text, QStringLiteral("From the top."));
    // The retry allowance is back: one more attempt before failing.
    advance(kStartup);
    ASSERT_EQ(synth->spoken.size(), 4u);
    EXPECT_TRUE(events.empty());
    advance(kStartup);
    EXPECT_EQ(events, (std::vector<std::string> { "failed 9" }));
}

TEST_F(FallbackSpeechEngineTest, PauseDuringSpeechWaitsForTheNextWord)
{
    engine->speak(1, QStringLiteral("Words and words."), 1.0);
    synth->start(synth->spoken[0]);
    deliver();
    engine->pause();
    EXPECT_EQ(synth->pauses, (std::vector<SpeechBoundary> { SpeechBoundary::word }));
    engine->pause(); // already paused: nothing
    EXPECT_EQ(synth->pauses.size(), 1u);
    engine->resume();
    EXPECT_EQ(synth->continues, 1);
    engine->resume(); // not paused: nothing
    EXPECT_EQ(synth->continues, 1);
    synth->finish(synth->spoken[0]);
    deliver();
    EXPECT_EQ(events, (std::vector<std::string> { "started 1", "finished 1" }));
}

TEST_F(FallbackSpeechEngineTest, StopSilencesEverything)
{
    engine->speak(1, QStringLiteral("Text"), 1.0);
    synth->start(synth->spoken[0]);
    deliver();
    engine->stop();
    synth->finish(synth->spoken[0]);
    deliver();
    passStartup();
    EXPECT_EQ(events, (std::vector<std::string> { "started 1" }));
}

TEST(FallbackSpeechRate, FollowsTheSpeed)
{
    const std::pair<double, float> cases[] = {
        { 1.0, 0.5f },
        { 1.5, 0.68719f },
        { 2.0, 0.82f },
        { 2.5, 0.92302f },
        { 0.75, 0.36719f },
        { 0.5, 0.36718800023077f },
        { 3.0, 0.92302f },
        { 0.0, 0.36718800023077f },
    };
    for (const auto &[speed, rate] : cases)
        EXPECT_NEAR(FallbackSpeechEngine::speechRate(speed), rate, 1e-4) << speed;
}

struct VoiceCase {
    const char *name;
    QList<SpeechVoice> voices;
    std::optional<SpeechVoice> platformVoice;
    std::optional<QString> expected; // identifier
};

class PreferredVoice : public testing::TestWithParam<VoiceCase> { };

TEST_P(PreferredVoice, PicksBestEnglishUsVoice)
{
    FakeSpeechSynthesizer synth;
    synth.voices = GetParam().voices;
    synth.platformVoice = GetParam().platformVoice;
    const auto voice = FallbackSpeechEngine::preferredVoice(synth);
    EXPECT_EQ(voice ? std::optional(voice->identifier) : std::nullopt, GetParam().expected);
}

SpeechVoice voice(const char *id, const char *name, const char *language, int quality)
{
    return { QString::fromUtf8(id), QString::fromUtf8(name), QString::fromUtf8(language), quality };
}

INSTANTIATE_TEST_SUITE_P(Voices, PreferredVoice,
    testing::Values(
        VoiceCase { "same_quality_name_order",
            { voice("z", "Zoe", "en-US", 1), voice("a", "Alex", "en-US", 1), voice("d", "Dan", "en-US", 0) },
            voice("d", "Dan", "en-US", 0), QStringLiteral("a") },
        VoiceCase { "higher_quality_first", { voice("a", "Alex", "en-US", 1), voice("z", "Zoe", "en-US", 2) },
            {}, QStringLiteral("z") },
        VoiceCase { "platform_voice_wins_a_tie",
            { voice("a", "Alex", "en-US", 1), voice("z", "Zoe", "en-US", 1) }, voice("z", "Zoe", "en-US", 1),
            QStringLiteral("z") },
        VoiceCase { "other_languages_ignored",
            { voice("gb", "Brit", "en-GB", 5), voice("us", "Yank", "en-US", 0) }, {}, QStringLiteral("us") },
        VoiceCase { "none_installed_gives_platform_voice", { voice("gb", "Brit", "en-GB", 5) },
            voice("p", "Platform", "en-US", 0), QStringLiteral("p") },
        VoiceCase { "nothing_at_all", {}, {}, std::nullopt }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace oravel
