#pragma once

#include "platform/audio/AudioBuffer.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace oravel {

class AudioStream;

// A source of the audio graph that plays scheduled buffers one after another.
// Every method is called on the main thread; completions run on the main thread.
//
// - scheduleBuffer queues a buffer in the canonical playback format after the
//   ones already queued (FIFO). Its completion runs once, after the buffer's
//   last frame has been heard (written to the output and no longer waiting in
//   its buffer), never from inside scheduleBuffer.
// - scheduleStream queues a stream the same way: its frames play as its
//   worker decodes them (what is not decoded yet is waited for in silence),
//   and its completion runs once its last frame has been heard.
// - pause keeps the queue and the position; play resumes. Playing a node
//   whose engine is not running is a safe no-op: nothing is rendered.
// - stop clears the queue, drops every pending completion and resets the
//   position to 0.
// - isPlaying: not paused (nor stopped) and audio queued that has not yet
//   been heard.
// - renderedFrames: frames of the node's own timeline (before any time-pitch
//   change) heard since the last stop.
class AudioPlayerNode {
public:
    using Completion = std::function<void()>;

    virtual ~AudioPlayerNode() = default;

    virtual void scheduleBuffer(AudioBuffer buffer, Completion completion) = 0;
    virtual void scheduleStream(std::shared_ptr<AudioStream> stream, Completion completion) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual bool isPlaying() const = 0;
    [[nodiscard]] virtual std::int64_t renderedFrames() const = 0;
};

} // namespace oravel
