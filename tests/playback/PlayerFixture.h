#pragma once

#include "FakeAudioEngine.h"
#include "FakeClock.h"
#include "FakePlaybackBackend.h"
#include "FakeReadingStore.h"
#include "FakeSynthesizer.h"
#include "model/SpokenFormNormalizer.h"
#include "model/TableDetection.h"
#include "playback/PlaybackEngine.h"

#include <gtest/gtest.h>

namespace oravel::test {

// The text of a table slot as the reading builder makes it.
inline const QString kTable = QStringLiteral("| Fruit | Price |\n| --- | --- |\n| Apple | 2 |");

// One player on fakes: a hand-played audio queue, a hand-driven system voice,
// a store in a temporary folder, a backend that records requests and a clock
// that moves when told.
class PlayerFixture : public ::testing::Test {
protected:
    PlayerFixture();
    ~PlayerFixture() override;

    // A new player whose stored slots are opened by `opener` and decoded
    // while they play; without one they are decoded whole.
    void useBlockOpener(PlaybackEngine::BlockOpener opener);

    // Lets queued events (replies, completions, resumed waits) run.
    static void settle();
    void advance(std::chrono::milliseconds by);

    // A reading of one-sentence slots in one segment and one paragraph.
    static ListeningSession reading(const QStringList &texts);
    void load(const ListeningSession &session, bool interpreterOn = false, bool startPlaying = true);
    // Stores audio for the slot that starts at `index`, as if synthesised before.
    void storeAudio(ListeningSession &session, qint64 index, double seconds, int rate = 1000);

    // Plays out the buffer (or silence) at the head of the audio queue.
    void hear();
    [[nodiscard]] QString lastSpokenText() const;

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeReadingStore> store = std::make_shared<FakeReadingStore>();
    std::shared_ptr<FakePlaybackBackend> backend = std::make_shared<FakePlaybackBackend>();
    FakeAudioEngine *audio = nullptr;
    FakeSynthesizer *synth = nullptr;
    std::unique_ptr<PlaybackEngine> engine;
    QList<BackendError> gates;
    int availabilityFallbacks = 0;
};

} // namespace oravel::test
