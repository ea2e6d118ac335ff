#include "platform/audio/Resampler.h"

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
                                                   double inputRate, double outputRate, std::size_t capacity)
{
    std::vector<std::vector<float>> output(channels.size(), std::vector<float>(capacity));
    std::vector<float *> outputPointers;
    for (auto &channel : output)
        outputPointers.push_back(channel.data());
    std::size_t consumed = 0;
    std::size_t produced = 0;
    const soxr_error_t error = soxr_oneshot(inputRate, outputRate, static_cast<unsigned>(channels.size()),
                                            channels.data(), frames, &consumed, outputPointers.data(), capacity,
                                            &produced, &kSplitFloat, &kQuality, nullptr);
    if (error || produced == 0)
        return {};
    for (auto &channel : output)
        channel.resize(produced);
    return output;
}

} // namespace oravel
