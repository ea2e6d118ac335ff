#include "platform/audio/PlaybackAudioFormat.h"

#include "platform/audio/Mp3Decoder.h"
#include "platform/audio/Resampler.h"

#include <QFile>

#include <cmath>

namespace oravel::PlaybackAudioFormat {

namespace {

constexpr double kCanonicalRate = 48000;
constexpr int kCanonicalChannels = 2;
constexpr double kMaximumSeconds = static_cast<double>(kMaximumFrames) / kCanonicalRate;
constexpr std::size_t kSpareFrames = 1024;

Failure failureOf(Mp3Decoder::Error error)
{
    switch (error) {
    case Mp3Decoder::Error::cannotOpen:
        return Failure::cannotOpen;
    case Mp3Decoder::Error::unreadable:
        return Failure::unreadable;
    case Mp3Decoder::Error::invalidAudio:
        break;
    }
    return Failure::invalidAudio;
}

AudioBuffer deinterleave(Mp3Decoder::Pcm &&pcm)
{
    if (pcm.channelCount == 1)
        return {static_cast<double>(pcm.sampleRate), {std::move(pcm.interleaved)}};
    const std::size_t frames = pcm.frameCount();
    const auto channelCount = static_cast<std::size_t>(pcm.channelCount);
    AudioBuffer buffer{static_cast<double>(pcm.sampleRate),
                       std::vector<std::vector<float>>(channelCount, std::vector<float>(frames))};
    for (std::size_t frame = 0; frame < frames; ++frame)
        for (std::size_t channel = 0; channel < channelCount; ++channel)
            buffer.channels[channel][frame] = pcm.interleaved[frame * channelCount + channel];
    return buffer;
}

// Mono is heard on both sides; of more channels the first two are kept.
std::vector<std::vector<float>> toStereo(std::vector<std::vector<float>> channels)
{
    if (channels.size() == 1)
        channels.push_back(channels.front());
    channels.resize(kCanonicalChannels);
    return channels;
}

} // namespace

QString errorDescription(Failure failure)
{
    switch (failure) {
    case Failure::invalidAudio:
        return QStringLiteral("This audio could not be prepared for playback.");
    case Failure::cannotOpen:
        return QStringLiteral("The audio file could not be opened.");
    case Failure::unreadable:
        return QStringLiteral("The audio file could not be read.");
    }
    return {};
}

AudioFormat canonical()
{
    return {kCanonicalRate, kCanonicalChannels};
}

std::expected<AudioBuffer, Failure> decode(const QString &filePath)
{
    auto pcm = Mp3Decoder::decodeFile(QFile::encodeName(filePath).constData(), kMaximumSeconds);
    if (!pcm)
        return std::unexpected(failureOf(pcm.error()));
    return normalize(deinterleave(std::move(*pcm)));
}

std::expected<AudioBuffer, Failure> normalize(AudioBuffer buffer)
{
    const std::size_t frames = buffer.frameLength();
    if (frames == 0 || !(buffer.sampleRate > 0))
        return std::unexpected(Failure::invalidAudio);
    if (buffer.format() == canonical())
        return buffer;
    const double capacity = std::ceil(static_cast<double>(frames) * kCanonicalRate / buffer.sampleRate);
    if (!std::isfinite(capacity) || capacity > static_cast<double>(kMaximumFrames))
        return std::unexpected(Failure::invalidAudio);

    if (buffer.sampleRate == kCanonicalRate)
        return AudioBuffer{kCanonicalRate, toStereo(std::move(buffer.channels))};
    // Mono is converted once and written to both sides.
    std::vector<const float *> sources;
    for (std::size_t i = 0; i < std::min<std::size_t>(buffer.channels.size(), kCanonicalChannels); ++i)
        sources.push_back(buffer.channels[i].data());
    auto converted = Resampler::convert(sources, frames, buffer.sampleRate, kCanonicalRate,
                                        static_cast<std::size_t>(capacity) + kSpareFrames,
                                        kCanonicalChannels / sources.size());
    if (converted.empty())
        return std::unexpected(Failure::invalidAudio);
    return AudioBuffer{kCanonicalRate, std::move(converted)};
}

} // namespace oravel::PlaybackAudioFormat
