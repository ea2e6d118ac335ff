#pragma once

#include "platform/audio/AudioSink.h"

#include <QAudioDevice>
#include <memory>

class QAudioSink;
class QIODevice;

namespace oravel {

// The sound server (PulseAudio or PipeWire) through Qt Multimedia's
// QAudioSink in push mode, with a 50 ms buffer.
class QtAudioSink final : public AudioSink {
public:
    explicit QtAudioSink(QAudioDevice device);
    ~QtAudioSink() override;

    std::expected<void, AudioEngineError> open(AudioFormat format) override;
    [[nodiscard]] std::size_t writableFrames() override;
    [[nodiscard]] std::size_t bufferedFrames() override;
    void write(const float *interleaved, std::size_t frames) override;

private:
    QAudioDevice m_device;
    std::unique_ptr<QAudioSink> m_sink;
    QIODevice *m_io = nullptr; // owned by m_sink
    std::size_t m_bytesPerFrame = 0;
};

} // namespace oravel
