#include "platform/audio/Resampler.h"

#include <algorithm>
#include <cmath>
#include <soxr.h>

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
    m_soxr = soxr_create(
        inputRate, outputRate, static_cast<unsigned>(channelCount), &error, &kSplitFloat, &kQuality, nullptr);
    if (error) {
        soxr_delete(m_soxr);
        m_soxr = nullptr;
    }
    return m_soxr != nullptr;
}

std::size_t Resampler::process(
    const float *const *input, std::size_t inputFrames, float **output, std::size_t capacity)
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

std::vector<std::vector<float>> Resampler::convert(const std::vector<const float *> &channels,
    std::size_t frames, double inputRate, double outputRate, std::size_t capacity,
    std::size_t copiesPerChannel)
{
    // The output is written once into memory reserved but never cleared.
    BlockResampler blocks;
    if (!blocks.init(inputRate, outputRate, channels.size()))
        return {};
    std::vector<std::vector<float>> output(channels.size() * copiesPerChannel);
    for (auto &channel : output)
        channel.reserve(capacity);
    const auto append = [&](const float *const *converted, std::size_t produced) {
        produced = std::min(produced, capacity - output.front().size());
        for (std::size_t i = 0; i < output.size(); ++i)
            output[i].insert(
                output[i].end(), converted[i / copiesPerChannel], converted[i / copiesPerChannel] + produced);
    };
    blocks.push(channels, frames, append);
    blocks.finish(append);
    if (output.front().empty())
        return {};
    return output;
}

bool BlockResampler::init(double inputRate, double outputRate, std::size_t channelCount)
{
    if (!m_resampler.init(inputRate, outputRate, static_cast<int>(channelCount)))
        return false;
    m_blockCapacity = static_cast<std::size_t>(std::ceil(kBlockFrames * outputRate / inputRate)) + 1024;
    m_pending.assign(channelCount, {});
    for (auto &channel : m_pending)
        channel.reserve(kBlockFrames);
    m_scratch.assign(channelCount, std::vector<float>(m_blockCapacity));
    m_scratchPointers.clear();
    for (auto &channel : m_scratch)
        m_scratchPointers.push_back(channel.data());
    return true;
}

void BlockResampler::process(const float *const *input, std::size_t frames, const Sink &sink)
{
    sink(m_scratchPointers.data(),
        m_resampler.process(input, frames, m_scratchPointers.data(), m_blockCapacity));
}

void BlockResampler::processPending(const Sink &sink)
{
    std::vector<const float *> pending;
    for (const auto &channel : m_pending)
        pending.push_back(channel.data());
    process(pending.data(), m_pending.front().size(), sink);
    for (auto &channel : m_pending)
        channel.clear();
}

void BlockResampler::push(const std::vector<const float *> &channels, std::size_t frames, const Sink &sink)
{
    std::vector<const float *> input(channels);
    const auto advance = [&](std::size_t count) {
        for (auto &pointer : input)
            pointer += count;
        frames -= count;
    };
    while (frames > 0) {
        if (m_pending.front().empty() && frames >= kBlockFrames) {
            process(input.data(), kBlockFrames, sink);
            advance(kBlockFrames);
            continue;
        }
        const std::size_t count = std::min(kBlockFrames - m_pending.front().size(), frames);
        for (std::size_t channel = 0; channel < input.size(); ++channel)
            m_pending[channel].insert(m_pending[channel].end(), input[channel], input[channel] + count);
        advance(count);
        if (m_pending.front().size() == kBlockFrames)
            processPending(sink);
    }
}

void BlockResampler::finish(const Sink &sink)
{
    if (!m_pending.front().empty())
        processPending(sink);
    for (std::size_t produced = 1; produced > 0;) {
        produced = m_resampler.flush(m_scratchPointers.data(), m_blockCapacity);
        sink(m_scratchPointers.data(), produced);
    }
}

} // namespace oravel
