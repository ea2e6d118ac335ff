/*
 * Brings audio to 48 000 Hz stereo, either whole or block by block. For a whole file, decode reads
 * it, splits the channels and hands them to normalize. A BlockDecoder is opened, may be moved once
 * by seek, and then gives blocks through next, which reads a chunk, converts it and drops what
 * lies before the seek target. seek, next and convert share counters of input and output frames
 * measured from the start of the stream, and both ways test the length with convertedCapacity.
 */
#include "platform/audio/PlaybackAudioFormat.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <utility>

namespace oravel::PlaybackAudioFormat {

namespace {

constexpr double kCanonicalRate = 48000;
constexpr int kCanonicalChannels = 2;
// 43200000 frames at 48000 Hz, so 900 seconds.
constexpr double kMaximumSeconds = static_cast<double>(kMaximumFrames) / kCanonicalRate;
// Room for output beyond the rounded-up estimate, so that a resampler giving slightly more is not
// cut short.
constexpr std::size_t kSpareFrames = 1024;
// Input decoded and resampled before a seek target, so that the resampler has
// settled by then.
constexpr std::size_t kSeekLeadFrames = 4096;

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

// One channel needs no reordering, so its samples are moved, not copied. Otherwise L0 R0 L1 R1
// becomes L0 L1 and R0 R1.
AudioBuffer deinterleave(Mp3Decoder::Pcm &&pcm)
{
    if (pcm.channelCount == 1)
        return { static_cast<double>(pcm.sampleRate), { std::move(pcm.interleaved) } };
    const std::size_t frames = pcm.frameCount();
    const auto channelCount = static_cast<std::size_t>(pcm.channelCount);
    AudioBuffer buffer { static_cast<double>(pcm.sampleRate),
        std::vector<std::vector<float>>(channelCount, std::vector<float>(frames)) };
    for (std::size_t frame = 0; frame < frames; ++frame)
        for (std::size_t channel = 0; channel < channelCount; ++channel)
            buffer.channels[channel][frame] = pcm.interleaved[frame * channelCount + channel];
    return buffer;
}

// The capacity a conversion of `frames` frames at `sampleRate` is given, less
// the spare frames; none above the longest audio accepted.
std::optional<std::size_t> convertedCapacity(std::size_t frames, double sampleRate)
{
    // 100 frames at 44100 Hz give 108.8, rounded up to 109. A rate of 0 gives infinity or NaN,
    // which must be refused before the cast, as neither fits an integer.
    const double capacity = std::ceil(static_cast<double>(frames) * kCanonicalRate / sampleRate);
    if (!std::isfinite(capacity) || capacity > static_cast<double>(kMaximumFrames))
        return std::nullopt;
    return static_cast<std::size_t>(capacity);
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
    return { kCanonicalRate, kCanonicalChannels };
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
    // Written as a negation so that a NaN rate is refused too.
    if (frames == 0 || !(buffer.sampleRate > 0))
        return std::unexpected(Failure::invalidAudio);
    if (buffer.format() == canonical())
        return buffer;
    const auto capacity = convertedCapacity(frames, buffer.sampleRate);
    if (!capacity)
        return std::unexpected(Failure::invalidAudio);

    // Only the channel layout differs here, so the samples are kept as they are and no resampler
    // runs.
    if (buffer.sampleRate == kCanonicalRate)
        return AudioBuffer { kCanonicalRate, toStereo(std::move(buffer.channels)) };
    // Mono is converted once and written to both sides.
    std::vector<const float *> sources;
    for (std::size_t i = 0; i < std::min<std::size_t>(buffer.channels.size(), kCanonicalChannels); ++i)
        sources.push_back(buffer.channels[i].data());
    // The last argument is how many output channels each source fills: 2 / 1 = 2 for mono, 2 / 2 =
    // 1 for stereo.
    auto converted = Resampler::convert(sources, frames, buffer.sampleRate, kCanonicalRate,
        *capacity + kSpareFrames, kCanonicalChannels / sources.size());
    if (converted.empty())
        return std::unexpected(Failure::invalidAudio);
    return AudioBuffer { kCanonicalRate, std::move(converted) };
}

std::expected<std::shared_ptr<BlockDecoder>, Failure> BlockDecoder::open(const QString &filePath)
{
    auto mp3 = Mp3Decoder::open(QFile::encodeName(filePath).constData(), kMaximumSeconds);
    if (!mp3)
        return std::unexpected(failureOf(mp3.error()));
    // The constructor is protected, so std::make_shared could not call it.
    std::shared_ptr<BlockDecoder> decoder(new BlockDecoder(std::move(*mp3)));
    const auto rate = static_cast<double>(decoder->m_mp3.sampleRate());
    // Without a resampler the file is already at 48 000 Hz and there is nothing to set up.
    if (decoder->m_resampler
        && !decoder->m_resampler->init(rate, kCanonicalRate,
            static_cast<std::size_t>(std::min(decoder->m_mp3.channelCount(), kCanonicalChannels))))
        return std::unexpected(Failure::invalidAudio);
    return decoder;
}

// m_resampler is chosen from the member m_mp3, not from the parameter, which has been moved from
// by then. This needs m_mp3 to stay declared before m_resampler.
BlockDecoder::BlockDecoder(Mp3Decoder mp3)
    : m_mp3(std::move(mp3))
    , m_resampler(static_cast<double>(m_mp3.sampleRate()) == kCanonicalRate
              ? nullptr
              : std::make_unique<BlockResampler>())
{
}

std::expected<void, Failure> BlockDecoder::scanOnce()
{
    // The scan reads the whole file: on the first call, on the decoding thread.
    if (std::exchange(m_scanned, true))
        return {};
    if (const auto scanned = m_mp3.scan(); !scanned)
        return std::unexpected(failureOf(scanned.error()));
    // The scan has checked the length at the file's own rate; this checks it after conversion. An
    // unknown length of 0 passes, and next then tests the running total.
    if (!convertedCapacity(m_mp3.scannedFrames(), static_cast<double>(m_mp3.sampleRate())))
        return std::unexpected(Failure::invalidAudio);
    return {};
}

// The resampler starts afresh a little before the target, at an input frame
// that falls on an output frame, and what it gives before the target is
// left out: from the target on the frames are those of a decoding from the
// start.
std::expected<void, Failure> BlockDecoder::seek(std::size_t frame)
{
    // Decoding starts at the beginning anyway, so the scan is left to the first call of next.
    if (frame == 0)
        return {};
    if (const auto scanned = scanOnce(); !scanned)
        return scanned;
    const auto rate = static_cast<std::size_t>(m_mp3.sampleRate());
    const auto canonicalRate = static_cast<std::size_t>(kCanonicalRate);
    // The smallest whole steps at which both rates meet: at 44100 Hz the common divisor is 300, so
    // 147 input frames match 160 output frames. At 48 000 Hz both steps are 1.
    const std::size_t common = std::gcd(rate, canonicalRate);
    const std::size_t inputStep = rate / common;
    const std::size_t outputStep = canonicalRate / common;
    // Dividing first rounds down to a whole step: output frame 48000 at 44100 Hz is 300 steps,
    // input frame 44100.
    const std::size_t target = frame / outputStep * inputStep;
    const std::size_t lead = m_resampler ? kSeekLeadFrames : 0;
    // Continuing that example, 44100 - 4096 = 40004 rounds down to 272 steps, input frame 39984. A
    // target within the lead starts at 0.
    const std::size_t start = target > lead ? (target - lead) / inputStep * inputStep : 0;
    const std::size_t total = m_mp3.scannedFrames();
    // Nothing is left to decode, so next skips its loop and returns an empty buffer.
    if (total > 0 && start >= total) {
        m_finished = true;
        m_outputFrames = frame;
        return {};
    }
    if (const auto sought = m_mp3.seek(start); !sought)
        return std::unexpected(failureOf(sought.error()));
    // Both counters are set as if everything before `start` had been decoded, so the length checks
    // still measure from the start of the stream. In the example the output stands at 272 * 160 =
    // 43520, leaving 48000 - 43520 = 4480 frames to drop.
    m_inputFrames = start;
    m_outputFrames = start / inputStep * outputStep;
    m_leadIn = frame - m_outputFrames;
    return {};
}

std::expected<AudioBuffer, Failure> BlockDecoder::next()
{
    if (const auto scanned = scanOnce(); !scanned)
        return std::unexpected(scanned.error());
    // Goes on reading while a chunk yields nothing, as when the resampler holds its input back or
    // the whole block is lead-in. An empty block before the end would look like the end to the
    // caller.
    while (!m_finished) {
        const auto more = m_mp3.readChunk(m_interleaved);
        if (!more)
            return std::unexpected(failureOf(more.error()));
        const auto channelCount = static_cast<std::size_t>(m_mp3.channelCount());
        // Rounds down to whole frames; samples of an incomplete frame stay in m_interleaved for
        // the next chunk to complete.
        const std::size_t frames = m_interleaved.size() / channelCount;
        m_inputFrames += frames;
        // Has to come before convert, which takes the value of convertedCapacity for the same
        // count without testing it.
        if (!convertedCapacity(m_inputFrames, static_cast<double>(m_mp3.sampleRate())))
            return std::unexpected(Failure::invalidAudio);
        // Set before convert, which looks at it to decide whether to fetch the resampler's tail.
        m_finished = !*more;
        AudioBuffer block = convert(frames);
        m_interleaved.erase(m_interleaved.begin(),
            m_interleaved.begin() + static_cast<std::ptrdiff_t>(frames * channelCount));
        // m_outputFrames still includes the lead-in here, so this refuses a stream without audio,
        // not a seek target near the end.
        if (m_finished && m_outputFrames == 0)
            return std::unexpected(Failure::invalidAudio);
        dropLeadIn(block);
        if (m_finished || block.frameLength() > 0)
            return block;
    }
    return AudioBuffer { kCanonicalRate, {} };
}

void BlockDecoder::dropLeadIn(AudioBuffer &block)
{
    // The lead-in may span several blocks: with 4480 frames to drop, a block of 3000 is emptied
    // and 1480 remain for the next.
    const std::size_t count = std::min(m_leadIn, block.frameLength());
    if (count == 0)
        return;
    for (auto &channel : block.channels)
        channel.erase(channel.begin(), channel.begin() + static_cast<std::ptrdiff_t>(count));
    m_leadIn -= count;
}

// Deinterleaves the first `frames` frames read, mono to both sides, and
// converts them: at 48 000 Hz as they are, else what the resampler gives
// back, with its tail after the last.
AudioBuffer BlockDecoder::convert(std::size_t frames)
{
    const auto channelCount = static_cast<std::size_t>(m_mp3.channelCount());
    // Channels beyond the second are skipped here, though the stride through m_interleaved still
    // counts them.
    const std::size_t sources = std::min<std::size_t>(channelCount, kCanonicalChannels);
    std::vector<std::vector<float>> channels(sources, std::vector<float>(frames));
    for (std::size_t frame = 0; frame < frames; ++frame)
        for (std::size_t channel = 0; channel < sources; ++channel)
            channels[channel][frame] = m_interleaved[frame * channelCount + channel];
    if (!m_resampler) {
        m_outputFrames += frames;
        return { kCanonicalRate, toStereo(std::move(channels)) };
    }

    AudioBuffer block { kCanonicalRate, std::vector<std::vector<float>>(kCanonicalChannels) };
    // Given to both push and finish, so the tail lands in the same block as the last converted
    // input.
    const auto append = [&](const float *const *converted, std::size_t produced) {
        const std::size_t capacity
            = *convertedCapacity(m_inputFrames, static_cast<double>(m_mp3.sampleRate())) + kSpareFrames;
        // Keeps the total output within the estimate plus the spare frames: for 100 input frames
        // at 44100 Hz that is 109 + 1024 = 1133, so after 1000 frames at most 133 more are taken.
        // The inner minimum stops the unsigned subtraction from wrapping.
        produced = std::min(produced, capacity - std::min(capacity, m_outputFrames));
        // The index picks the source for each side: with one source both sides get 0, with two
        // they get 0 and 1.
        for (std::size_t i = 0; i < block.channels.size(); ++i)
            block.channels[i].insert(block.channels[i].end(), converted[i * sources / kCanonicalChannels],
                converted[i * sources / kCanonicalChannels] + produced);
        m_outputFrames += produced;
    };
    std::vector<const float *> input;
    for (const auto &channel : channels)
        input.push_back(channel.data());
    m_resampler->push(input, frames, append);
    if (m_finished)
        m_resampler->finish(append);
    return block;
}

} // namespace oravel::PlaybackAudioFormat
