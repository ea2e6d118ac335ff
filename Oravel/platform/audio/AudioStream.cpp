#include "platform/audio/AudioStream.h"

#include <algorithm>
#include <chrono>

namespace oravel {

namespace {
// The ring drains at 48 000 frames a second; a full ring is looked at again
// well before it runs low.
constexpr auto kFullRingWait = std::chrono::milliseconds(20);
} // namespace

AudioStream::AudioStream(std::shared_ptr<PlaybackAudioFormat::BlockDecoder> decoder, std::size_t skipFrames,
    std::function<void()> ready)
    : m_decoder(std::move(decoder))
    , m_ring { std::vector<float>(kRingFrames), std::vector<float>(kRingFrames) }
    , m_worker([this, skipFrames, ready = std::move(ready)] { decode(skipFrames, ready); })
{
}

AudioStream::~AudioStream()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_worker.join();
}

// "Ready" comes with the first frames in the ring, not after the whole first
// block: a block longer than the ring waits for room, which only the reader
// makes once the stream plays.
void AudioStream::decode(std::size_t skipFrames, const std::function<void()> &ready)
{
    bool announced = false;
    const auto announce = [&] {
        if (!std::exchange(announced, true) && ready)
            ready();
    };
    if (const auto sought = m_decoder->seek(skipFrames); !sought)
        m_failure.store(static_cast<int>(sought.error()), std::memory_order_relaxed);
    while (m_failure.load(std::memory_order_relaxed) < 0) {
        auto block = m_decoder->next();
        if (!block)
            m_failure.store(static_cast<int>(block.error()), std::memory_order_relaxed);
        if (!block || block->frameLength() == 0)
            break;
        if (!write(*block, announce))
            return;
    }
    m_decoder.reset();
    m_ended.store(true, std::memory_order_release);
    announce();
}

bool AudioStream::write(const AudioBuffer &block, const std::function<void()> &wrote)
{
    std::size_t frame = 0;
    while (frame < block.frameLength()) {
        const std::uint64_t written = m_written.load(std::memory_order_relaxed);
        const std::size_t space
            = kRingFrames - static_cast<std::size_t>(written - m_read.load(std::memory_order_acquire));
        if (space == 0) {
            std::unique_lock lock(m_mutex);
            if (m_wake.wait_for(lock, kFullRingWait, [this] { return m_stopping; }))
                return false;
            continue;
        }
        const std::size_t start = static_cast<std::size_t>(written % kRingFrames);
        const std::size_t count = std::min({ space, block.frameLength() - frame, kRingFrames - start });
        for (std::size_t channel = 0; channel < 2; ++channel)
            std::copy_n(block.channels[channel].begin() + static_cast<std::ptrdiff_t>(frame), count,
                m_ring[channel].begin() + static_cast<std::ptrdiff_t>(start));
        frame += count;
        m_written.store(written + count, std::memory_order_release);
        wrote();
    }
    return !stopping();
}

bool AudioStream::stopping()
{
    const std::lock_guard lock(m_mutex);
    return m_stopping;
}

std::size_t AudioStream::read(float *const *output, std::size_t frames)
{
    std::uint64_t position = m_read.load(std::memory_order_relaxed);
    const std::uint64_t written = m_written.load(std::memory_order_acquire);
    std::size_t done = 0;
    while (done < frames && position < written) {
        const std::size_t start = static_cast<std::size_t>(position % kRingFrames);
        const std::size_t count
            = std::min({ frames - done, static_cast<std::size_t>(written - position), kRingFrames - start });
        for (std::size_t channel = 0; channel < 2; ++channel)
            std::copy_n(
                m_ring[channel].begin() + static_cast<std::ptrdiff_t>(start), count, output[channel] + done);
        done += count;
        position += count;
    }
    m_read.store(position, std::memory_order_release);
    return done;
}

bool AudioStream::isDrained() const
{
    return m_ended.load(std::memory_order_acquire)
        && m_read.load(std::memory_order_relaxed) == m_written.load(std::memory_order_acquire);
}

std::optional<PlaybackAudioFormat::Failure> AudioStream::failure() const
{
    if (!hasEnded())
        return std::nullopt;
    const int failure = m_failure.load(std::memory_order_relaxed);
    if (failure < 0)
        return std::nullopt;
    return static_cast<PlaybackAudioFormat::Failure>(failure);
}

} // namespace oravel
