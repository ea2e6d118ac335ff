#pragma once

#include <cstddef>
#include <functional>
#include <vector>

struct soxr;

namespace oravel {

// Sample-rate conversion with libsoxr on deinterleaved float channels.
// No Qt. One instance belongs to one thread at a time.
//
// Streaming: init, then process for each block, flush once at the end to get
// the tail; latency() is the delay in output frames; reset() readies the
// same configuration for a new signal.
class Resampler {
public:
    Resampler() = default;
    Resampler(const Resampler &) = delete;
    Resampler &operator=(const Resampler &) = delete;
    ~Resampler();

    bool init(double inputRate, double outputRate, int channelCount);
    // Returns the frames written to `output` (each channel has `capacity`).
    std::size_t process(
        const float *const *input, std::size_t inputFrames, float **output, std::size_t capacity);
    std::size_t flush(float **output, std::size_t capacity);
    [[nodiscard]] double latency() const;
    void reset();

    // One conversion of a whole signal, tail included, at most `capacity`
    // frames. Each output channel is written to every vector of its group,
    // so that a mono source fills both sides in the same pass. Empty on
    // failure.
    [[nodiscard]] static std::vector<std::vector<float>> convert(const std::vector<const float *> &channels,
        std::size_t frames, double inputRate, double outputRate, std::size_t capacity,
        std::size_t copiesPerChannel = 1);

private:
    soxr *m_soxr = nullptr;
};

// A signal that arrives in pieces of any size, fed to the resampler in
// fixed blocks: the output is the same however the input was cut. One
// instance belongs to one thread at a time.
class BlockResampler {
public:
    static constexpr std::size_t kBlockFrames = 16384;
    // Each resampler call's output: one pointer per channel, valid during the call.
    using Sink = std::function<void(const float *const *channels, std::size_t frames)>;

    bool init(double inputRate, double outputRate, std::size_t channelCount);
    void push(const std::vector<const float *> &channels, std::size_t frames, const Sink &sink);
    // The last partial block and the resampler's tail.
    void finish(const Sink &sink);

private:
    void process(const float *const *input, std::size_t frames, const Sink &sink);
    void processPending(const Sink &sink);

    Resampler m_resampler;
    std::size_t m_blockCapacity = 0;
    std::vector<std::vector<float>> m_pending;
    std::vector<std::vector<float>> m_scratch;
    std::vector<float *> m_scratchPointers;
};

} // namespace oravel
