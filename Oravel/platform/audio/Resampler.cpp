#include "platform/audio/Resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>

namespace oravel {

namespace {
const soxr_io_spec_t kSplitFloat = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
const soxr_quality_spec_t kQuality = soxr_quality_spec(SOXR_HQ, 0);
} // namespace

Resampler::~Resampler()
{
    soxr_delete(m_soxr);
}

bool Resampler::init(double inputRate, double outputRate, int channelCount)
{
    soxr_delete(m_soxr);
    soxr_error_t error = nullptr;
    m_soxr = soxr_create(inputRate, outputRate, static_cast<unsigned>(channelCount), &error, &kSplitFloat,
                         &kQuality, nullptr);
    if (error) {
        soxr_delete(m_soxr);
        m_soxr = nullptr;
    }
    return m_soxr != nullptr;
}

std::size_t Resampler::process(const float *const *input, std::size_t inputFrames, float **output,
                               std::size_t capacity)
{
    if (!m_soxr)
        return 0;
    std::size_t done = 0;
    std::size_t produced = 0;
    soxr_process(m_soxr, input, inputFrames, &done, output, capacity, &produced);
    return produced;
}

std::size_t Resampler::flush(float **output, std::size_t capacity)
{
    return process(nullptr, 0, output, capacity);
}

double Resampler::latency() const
{
    return m_soxr ? soxr_delay(m_soxr) : 0;
}

void Resampler::reset()
{
    if (m_soxr)
        soxr_clear(m_soxr);
}

std::vector<std::vector<float>> Resampler::convert(const std::vector<const float *> &channels, std::size_t frames,
                                                   double inputRate, double outputRate, std::size_t capacity,
                                                   std::size_t copiesPerChannel)
{
    // In blocks, so that the output is written once into memory reserved
    // but never cleared, then flushed for the tail.
    constexpr std::size_t kBlock = 16384;
    Resampler resampler;
    if (!resampler.init(inputRate, outputRate, static_cast<int>(channels.size())))
        return {};
    const std::size_t blockCapacity = static_cast<std::size_t>(std::ceil(kBlock * outputRate / inputRate)) + 1024;
    std::vector<std::vector<float>> scratch(channels.size(), std::vector<float>(blockCapacity));
    std::vector<float *> scratchPointers;
    for (auto &channel : scratch)
        scratchPointers.push_back(channel.data());
    std::vector<std::vector<float>> output(channels.size() * copiesPerChannel);
    for (auto &channel : output)
        channel.reserve(capacity);

    const auto append = [&](std::size_t produced) {
        produced = std::min(produced, capacity - output.front().size());
        for (std::size_t i = 0; i < output.size(); ++i)
            output[i].insert(output[i].end(), scratch[i / copiesPerChannel].begin(),
                             scratch[i / copiesPerChannel].begin() + static_cast<std::ptrdiff_t>(produced));
    };
    std::vector<const float *> input(channels);
    for (std::size_t done = 0; done < frames;) {
        const std::size_t count = std::min(kBlock, frames - done);
        append(resampler.process(input.data(), count, scratchPointers.data(), blockCapacity));
        for (auto &pointer : input)
            pointer += count;
        done += count;
    }
    for (std::size_t produced = 1; produced > 0;) {
        produced = resampler.flush(scratchPointers.data(), blockCapacity);
        append(produced);
    }
    if (output.front().empty())
        return {};
    return output;
}

} // namespace oravel
