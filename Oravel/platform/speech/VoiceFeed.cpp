#include "platform/speech/VoiceFeed.h"

#include "platform/audio/PlaybackAudioFormat.h"
#include "platform/audio/PlayerNode.h"

#include <cmath>

namespace oravel {

VoiceFeed::VoiceFeed(std::shared_ptr<Session> session, std::uint64_t token, int sampleRate,
    double trailingSilenceSeconds, Events events)
    : m_session(std::move(session))
    , m_token(token)
    , m_trailingSilenceSeconds(trailingSilenceSeconds)
    , m_events(std::move(events))
    , m_ratio(PlaybackAudioFormat::canonical().sampleRate / sampleRate)
{
    m_resampler.init(sampleRate, PlaybackAudioFormat::canonical().sampleRate, 1);
}

bool VoiceFeed::samples(const short *samples, std::size_t count)
{
    if (!isCurrent())
        return false; // stopped or replaced: end the synthesis early
    for (std::size_t i = 0; i < count; ++i)
        m_pending.push_back(static_cast<float>(samples[i]) / 32768.0f);
    while (!m_wordStarts.empty() && m_wordStarts.front() <= m_emitted + m_pending.size()) {
        emitUpTo(m_wordStarts.front());
        m_wordStarts.pop_front();
    }
    return m_live;
}

void VoiceFeed::wordStarts(std::size_t sample)
{
    if (sample > m_emitted)
        m_wordStarts.push_back(sample);
}

void VoiceFeed::finished(bool ok)
{
    if (!m_live)
        return;
    if (!ok) {
        m_events.failed();
        return;
    }
    emitUpTo(m_emitted + m_pending.size());
    std::vector<float> tail(static_cast<std::size_t>(std::ceil(m_resampler.latency())) + 64);
    float *output = tail.data();
    tail.resize(m_resampler.flush(&output, tail.size()));
    tail.resize(tail.size()
            + static_cast<std::size_t>(
                m_trailingSilenceSeconds * PlaybackAudioFormat::canonical().sampleRate),
        0.0f);
    schedule(std::move(tail), std::move(m_events.finished));
}

void VoiceFeed::emitUpTo(std::size_t sample)
{
    const std::size_t count = std::min(sample - std::min(sample, m_emitted), m_pending.size());
    if (count == 0)
        return;
    std::vector<float> word = resample(m_pending.data(), count);
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(count));
    m_emitted += count;
    if (!word.empty())
        schedule(std::move(word), {});
}

std::vector<float> VoiceFeed::resample(const float *input, std::size_t frames)
{
    std::vector<float> output(
        static_cast<std::size_t>(std::ceil(static_cast<double>(frames) * m_ratio)) + 64);
    float *pointer = output.data();
    output.resize(m_resampler.process(&input, frames, &pointer, output.size()));
    return output;
}

bool VoiceFeed::isCurrent()
{
    const std::lock_guard lock(m_session->mutex);
    m_live = m_live && m_session->token == m_token && m_session->node;
    return m_live;
}

bool VoiceFeed::schedule(std::vector<float> mono, AudioPlayerNode::Completion completion)
{
    const std::lock_guard lock(m_session->mutex);
    m_live = m_live && m_session->token == m_token && m_session->node;
    if (!m_live)
        return false;
    const double rate = PlaybackAudioFormat::canonical().sampleRate;
    if (!m_startScheduled && !mono.empty()) {
        // The first frame alone: its completion is the first sample heard.
        m_session->node->scheduleBuffer(
            AudioBuffer { rate, { { mono.front() }, { mono.front() } } }, std::move(m_events.started));
        mono.erase(mono.begin());
        m_startScheduled = true;
    }
    m_session->node->scheduleBuffer(AudioBuffer { rate, { mono, mono } }, std::move(completion));
    return true;
}

} // namespace oravel
