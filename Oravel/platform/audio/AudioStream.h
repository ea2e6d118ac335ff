#pragma once

#include "platform/audio/PlaybackAudioFormat.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace oravel {

// Audio in the canonical format decoded on a worker thread of its own while
// it plays. The worker starts `skipFrames` frames in (the decoder seeks
// there) and keeps a ring of a few seconds filled, whatever the size of the
// decoder's blocks; the audio thread reads the ring without waiting. Created
// and destroyed on the main thread; destroying it stops the worker.
class AudioStream {
public:
    // About 2.7 s at 48 000 Hz, 1 MiB: bounds what one slot holds decoded.
    static constexpr std::size_t kRingFrames = std::size_t { 1 } << 17;

    // `ready` runs once on the worker: the first frame is in the ring, or
    // the stream ended (finished or failed) before one was.
    AudioStream(std::shared_ptr<PlaybackAudioFormat::BlockDecoder> decoder, std::size_t skipFrames,
        std::function<void()> ready = {});
    ~AudioStream();
    AudioStream(const AudioStream &) = delete;
    AudioStream &operator=(const AudioStream &) = delete;

    // Audio thread (one reader): copies up to `frames` frames into the two
    // channels, fewer when the worker has not decoded that far.
    std::size_t read(float *const *output, std::size_t frames);
    // Every frame there is to read has been read.
    [[nodiscard]] bool isDrained() const;

    // Any thread. Frames the worker has put in the ring so far.
    [[nodiscard]] std::uint64_t framesDecoded() const { return m_written.load(std::memory_order_acquire); }
    [[nodiscard]] bool hasEnded() const { return m_ended.load(std::memory_order_acquire); }
    // Why the decoding stopped before the end, once it has.
    [[nodiscard]] std::optional<PlaybackAudioFormat::Failure> failure() const;

private:
    void decode(std::size_t skipFrames, const std::function<void()> &ready);
    // False when the stream is being destroyed. `wrote` runs after each
    // piece that reaches the ring.
    bool write(const AudioBuffer &block, const std::function<void()> &wrote);
    bool stopping();

    std::shared_ptr<PlaybackAudioFormat::BlockDecoder> m_decoder;
    std::vector<float> m_ring[2];
    std::atomic<std::uint64_t> m_written { 0 };
    std::atomic<std::uint64_t> m_read { 0 };
    std::atomic<bool> m_ended { false };
    std::atomic<int> m_failure { -1 };
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false; // guarded by m_mutex
    std::thread m_worker; // last: starts once everything else is built
};

} // namespace oravel
