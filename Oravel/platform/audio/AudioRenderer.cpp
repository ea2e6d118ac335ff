#include "platform/audio/AudioRenderer.h"

#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/PlaybackAudioFormat.h"
#include "platform/audio/PlayerNode.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace oravel {

namespace {
// Most node frames one block can need: a block at the highest rate.
const auto kMaxPullFrames
    = static_cast<std::size_t>(std::ceil(AudioRenderer::kBlockFrames * AudioEngine::kMaximumRate)) + 1;
constexpr auto kIdleWait = std::chrono::milliseconds(2);

void zero(float *const *output, std::size_t from, std::size_t to)
{
    for (int channel = 0; channel < 2; ++channel)
        std::fill(output[channel] + from, output[channel] + to, 0.0f);
}
} // namespace

AudioRenderer::AudioRenderer(PlayerNode &player, PlayerNode &voice, const std::atomic<float> &rate)
    : m_player(player)
    , m_voice(voice)
    , m_rate(rate)
    , m_interleavedIn(2 * kMaxPullFrames)
    , m_interleavedOut(2 * kBlockFrames)
    , m_mixed(2 * kBlockFrames)
{
    const AudioFormat format = PlaybackAudioFormat::canonical();
    m_stretcher.init(static_cast<int>(format.sampleRate), format.channelCount);
    for (int channel = 0; channel < 2; ++channel) {
        m_pulled[channel].resize(kMaxPullFrames);
        m_playerOut[channel].resize(kBlockFrames);
        m_voiceOut[channel].resize(kBlockFrames);
    }
}

void AudioRenderer::run(
    AudioSink &sink, const std::atomic<bool> &stopRequested, const std::function<void()> &serviceEvents)
{
    while (!stopRequested.load()) {
        serviceEvents();
        markHeard(m_written - static_cast<std::int64_t>(sink.bufferedFrames()));
        if (sink.writableFrames() < kBlockFrames) {
            std::this_thread::sleep_for(kIdleWait);
            continue;
        }
        renderBlock(m_mixed.data());
        sink.write(m_mixed.data(), kBlockFrames);
    }
}

void AudioRenderer::renderBlock(float *interleaved)
{
    float *player[2] = { m_playerOut[0].data(), m_playerOut[1].data() };
    float *voice[2] = { m_voiceOut[0].data(), m_voiceOut[1].data() };
    renderPlayer(player);
    renderVoice(voice);
    const AudioMixer::Input inputs[] = { { player[0], player[1] }, { voice[0], voice[1] } };
    AudioMixer::mix(inputs, kBlockFrames, interleaved);
    m_written += static_cast<std::int64_t>(kBlockFrames);
    m_records.push_back({ m_written, m_playerChain, m_voiceChain });
}

void AudioRenderer::renderPlayer(float *const *output)
{
    // Paused: the stretcher keeps what it holds for the resume.
    if (!m_player.isRendering()) {
        zero(output, 0, kBlockFrames);
        return;
    }
    m_stretcher.setSpeed(m_rate.load(std::memory_order_relaxed));
    const auto want = std::min(kMaxPullFrames,
        static_cast<std::size_t>(std::ceil(kBlockFrames * static_cast<double>(m_stretcher.speed()))));
    float *pulled[2] = { m_pulled[0].data(), m_pulled[1].data() };
    while (m_stretcher.available() < kBlockFrames) {
        const auto pull = m_player.pull(pulled, want);
        if (!pull)
            break;
        if (pull->epoch != m_playerChain.epoch) {
            m_stretcher.reset(); // stopped: what it held belongs to the old queue
            m_playerChain.epoch = pull->epoch;
        }
        for (std::size_t frame = 0; frame < pull->frames; ++frame) {
            m_interleavedIn[2 * frame] = pulled[0][frame];
            m_interleavedIn[2 * frame + 1] = pulled[1][frame];
        }
        m_stretcher.write(m_interleavedIn.data(), pull->frames);
        if (pull->drained)
            m_stretcher.flush();
        if (pull->frames == 0)
            break;
    }
    const std::size_t frames = m_stretcher.read(m_interleavedOut.data(), kBlockFrames);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        output[0][frame] = m_interleavedOut[2 * frame];
        output[1][frame] = m_interleavedOut[2 * frame + 1];
    }
    zero(output, frames, kBlockFrames);
    m_playerChain.emitted = m_stretcher.inputFramesRead();
}

void AudioRenderer::renderVoice(float *const *output)
{
    std::size_t frames = 0;
    if (m_voice.isRendering()) {
        if (const auto pull = m_voice.pull(output, kBlockFrames)) {
            frames = pull->frames;
            m_voiceChain = { pull->epoch, pull->position };
        }
    }
    zero(output, frames, kBlockFrames);
}

void AudioRenderer::markHeard(std::int64_t heard)
{
    if (m_records.empty() || m_records.front().outputEnd > heard)
        return;
    Record last;
    while (!m_records.empty() && m_records.front().outputEnd <= heard) {
        last = m_records.front();
        m_records.pop_front();
    }
    m_player.markHeard(last.player.epoch, last.player.emitted);
    m_voice.markHeard(last.voice.epoch, last.voice.emitted);
}

} // namespace oravel
