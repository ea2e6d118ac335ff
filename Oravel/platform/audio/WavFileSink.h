#pragma once

#include "platform/audio/AudioSink.h"
#include "platform/audio/RealtimePacer.h"

#include <QFile>
#include <QString>
#include <optional>

namespace oravel {

// Records the output into a 16-bit PCM WAV file, consuming it in real time.
// The header's sizes are brought up to date after every write.
class WavFileSink final : public AudioSink {
public:
    explicit WavFileSink(QString path);

    std::expected<void, AudioEngineError> open(AudioFormat format) override;
    [[nodiscard]] std::size_t writableFrames() override;
    [[nodiscard]] std::size_t bufferedFrames() override;
    void write(const float *interleaved, std::size_t frames) override;

private:
    void writeHeader();

    QFile m_file;
    AudioFormat m_format;
    std::optional<RealtimePacer> m_pacer;
    quint64 m_dataBytes = 0;
};

} // namespace oravel
