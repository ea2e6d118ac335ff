#pragma once

#include "platform/audio/AudioPlayerNode.h"
#include "platform/audio/Resampler.h"
#include "platform/speech/EspeakWorker.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace oravel {

class PlayerNode;

// Turns one utterance's espeak audio into buffers on the voice node, one per
// word, so that a pause at the next word boundary is a pause at the end of
// the buffer being played. Runs on the synthesis thread.
//
// The first frame goes alone in a buffer whose completion reports the start
// (first sample heard); the last buffer, the post-utterance silence, reports
// the finish. Nothing is scheduled once the session's token has moved on.
class VoiceFeed final : public EspeakListener {
public:
    // Shared with the synthesiser on the main thread.
    struct Session {
        std::mutex mutex;
        std::uint64_t token = 0; // guarded by mutex; the utterance allowed to play
        PlayerNode *node = nullptr; // guarded by mutex; null once the synthesiser is gone
    };
    struct Events {
        AudioPlayerNode::Completion started; // run by the node on the main thread
        AudioPlayerNode::Completion finished; // likewise
        std::function<void()> failed; // called on the synthesis thread
    };

    VoiceFeed(std::shared_ptr<Session> session, std::uint64_t token, int sampleRate,
        double trailingSilenceSeconds, Events events);

    bool samples(const short *samples, std::size_t count) override;
    void wordStarts(std::size_t sample) override;
    void finished(bool ok) override;

private:
    bool isCurrent();
    void emitUpTo(std::size_t sample);
    bool schedule(std::vector<float> mono, AudioPlayerNode::Completion completion);
    std::vector<float> resample(const float *input, std::size_t frames);

    std::shared_ptr<Session> m_session;
    std::uint64_t m_token;
    double m_trailingSilenceSeconds;
    Events m_events;
    Resampler m_resampler;
    double m_ratio;
    std::vector<float> m_pending; // received, not yet emitted (source rate)
    std::size_t m_emitted = 0; // samples emitted so far
    std::deque<std::size_t> m_wordStarts;
    bool m_startScheduled = false;
    bool m_live = true;
};

} // namespace oravel
