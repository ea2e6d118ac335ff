#pragma once

#include "platform/audio/AudioSink.h"
#include "platform/audio/TimeStretcher.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace oravel {

class PlayerNode;

// The audio thread's work: pulls the player node through the time-pitch
// stretcher and the voice node directly, mixes them and writes 10 ms blocks
// to the sink whenever it has room. It also tells each node which of its
// frames have been heard (written minus still buffered in the sink), which
// fires their completions. Lives on the audio thread only; reads the rate
// from the atomic the main thread writes.
class AudioRenderer {
public:
    static constexpr std::size_t kBlockFrames = 480;

    AudioRenderer(PlayerNode &player, PlayerNode &voice, const std::atomic<float> &rate);

    // Runs until `stopRequested`; `serviceEvents` runs on every turn.
    void run(
        AudioSink &sink, const std::atomic<bool> &stopRequested, const std::function<void()> &serviceEvents);

    // One block of interleaved stereo output (run's steps, public so that
    // tests can drive the renderer without a clock).
    void renderBlock(float *interleaved);
    // The first `outputFrames` frames rendered have been heard.
    void markHeard(std::int64_t outputFrames);

private:
    struct Chain {
        std::uint64_t epoch = 0;
        std::int64_t emitted = 0; // node frames whose output has been rendered
    };
    struct Record {
        std::int64_t outputEnd = 0;
        Chain player;
        Chain voice;
    };
    void renderPlayer(float *const *output);
    void renderVoice(float *const *output);

    PlayerNode &m_player;
    PlayerNode &m_voice;
    const std::atomic<float> &m_rate;
    TimeStretcher m_stretcher;
    Chain m_playerChain;
    Chain m_voiceChain;
    std::int64_t m_written = 0;
    std::deque<Record> m_records;

    // Scratch buffers, sized once.
    std::vector<float> m_pulled[2];
    std::vector<float> m_interleavedIn;
    std::vector<float> m_interleavedOut;
    std::vector<float> m_playerOut[2];
    std::vector<float> m_voiceOut[2];
    std::vector<float> m_mixed;
};

} // namespace oravel
