// The pauses between slots as they reach the output: the real audio graph
// records into a WAV file and the quiet between the slots' tones is measured
// from its samples.
#include "FakePlaybackBackend.h"
#include "FakeReadingStore.h"
#include "FakeSynthesizer.h"
#include "model/AppConfig.h"
#include "platform/audio/AudioGraph.h"
#include "platform/audio/PlaybackAudioFormat.h"
#include "playback/PlaybackEngine.h"
#include "support/QuietGaps.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace oravel::test {
namespace {

// Reads the fake audio as a 440 Hz tone of its length.
std::expected<AudioBuffer, PlaybackAudioFormat::Failure> toneDecode(const QString &path)
{
    auto tone = decodeFakeAudio(path);
    if (!tone)
        return tone;
    for (auto &channel : tone->channels)
        for (std::size_t frame = 0; frame < channel.size(); ++frame)
            channel[frame]
                = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * frame / tone->sampleRate));
    return tone;
}

// A heading, two sentences of one paragraph and the start of the next: the
// pauses after the first three slots are 600, 180 and 420 ms.
ListeningSession fourSlots()
{
    ListeningSession session;
    session.id = QStringLiteral("GAPS");
    session.title = QStringLiteral("Gaps");
    session.createdAt = session.lastPlayedAt = QDateTime::currentDateTimeUtc();
    const qint64 paragraphs[] = { 0, 1, 1, 2 };
    for (qint64 i = 0; i < 4; ++i) {
        Sentence sentence { .id = i, .text = QStringLiteral("Sentence %1.").arg(i) };
        sentence.paragraphIndex = paragraphs[i];
        sentence.isHeading = i == 0;
        session.sentences.append(sentence);
    }
    return session;
}

class SlotGaps : public testing::TestWithParam<double> { };

TEST_P(SlotGaps, SilencesBetweenSlotsLastTheirPauseAtTheOutput)
{
    const double speed = GetParam();
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("out.wav"));
    auto store = std::make_shared<FakeReadingStore>();
    auto backend = std::make_shared<FakePlaybackBackend>();
    backend->synthesisScript = [](const auto &) { return FakePlaybackBackend::audio(0.3, 48000); };
    PlaybackEngine engine(PlaybackEngine::Services {
        std::make_unique<AudioGraph>(AudioSinkChoice { AudioSinkChoice::Kind::wavFile, wav }),
        std::make_unique<FakeSynthesizer>(), store, std::make_shared<SteadyPlaybackClock>(), toneDecode,
        {} });
    engine.setSpeed(speed);

    ListeningSession session = fourSlots();
    session.sentences[0].audioFileName = store->writeAudio(fakeAudio(0.3, 48000), session.id, 0);
    engine.load(session, AppConfig::defaultVoice(), false, backend, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !engine.isPlaying(); }, 20000)) << "the reading did not end";
    ASSERT_TRUE(engine.errorMessage().isEmpty()) << engine.errorMessage().toStdString();
    ASSERT_FALSE(engine.isFallbackActive());

    const std::vector<double> gaps = quietGapsInWav(wav);
    const double expected[] = { 600, 180, 420 };
    ASSERT_EQ(gaps.size(), std::size(expected));
    for (std::size_t i = 0; i < gaps.size(); ++i)
        EXPECT_NEAR(gaps[i], expected[i], 15) << "gap " << i << " at speed " << speed;
}

INSTANTIATE_TEST_SUITE_P(Speeds, SlotGaps, testing::Values(1.0, 2.0),
    [](const testing::TestParamInfo<double> &info) { return info.param == 1.0 ? "Normal" : "Double"; });

} // namespace
} // namespace oravel::test
