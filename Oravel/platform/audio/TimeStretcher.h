#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

struct sonicStreamStruct;

namespace oravel {

// Speed change without pitch change (libsonic) on interleaved float frames,
// with exact bookkeeping of which input frames the output read so far stands
// for, through the stretcher's internal latency. No Qt; one thread at a time.
//
// init, then write input and read output; flush pushes out the input held
// back (when no more input follows for now); reset drops everything.
class TimeStretcher {
public:
    TimeStretcher() = default;
    TimeStretcher(const TimeStretcher &) = delete;
    TimeStretcher &operator=(const TimeStretcher &) = delete;
    ~TimeStretcher();

    bool init(int sampleRate, int channelCount);
    // Applies to the input written from now on.
    void setSpeed(float speed);
    [[nodiscard]] float speed() const { return m_speed; }
    bool write(const float *interleaved, std::size_t frames);
    void flush();
    std::size_t read(float *interleaved, std::size_t maxFrames);
    [[nodiscard]] std::size_t available() const;
    // Input written since the last flush that is still held back.
    [[nodiscard]] bool hasUnflushedInput() const { return m_inputFrames > m_inputAtFlush; }
    // Input frames whose stretched output has been read, since init or reset.
    [[nodiscard]] std::int64_t inputFramesRead() const { return m_inputFramesRead; }
    void reset();

private:
    // From `inputStart` on, each input frame stands for 1/speed output frames.
    struct Segment {
        std::int64_t inputStart = 0;
        double outputStart = 0;
        float speed = 1;
    };
    void updateInputRead();

    sonicStreamStruct *createStream() const;

    sonicStreamStruct *m_stream = nullptr;
    int m_sampleRate = 0;
    int m_channelCount = 0;
    // Frames handed to sonic as one of its frames (see init).
    int m_framesPerUnit = 1;
    std::vector<float> m_carry; // a frame left over from an odd-sized write
    std::vector<float> m_scratch; // the carry joined to new input
    float m_speed = 1;
    std::deque<Segment> m_segments;
    std::int64_t m_inputFrames = 0;
    std::int64_t m_inputAtFlush = 0;
    double m_expectedOutput = 0;
    std::int64_t m_outputFrames = 0;
    std::int64_t m_inputFramesRead = 0;
};

} // namespace oravel
