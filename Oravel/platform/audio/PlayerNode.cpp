/*
 * Plays queued buffers and streams one after another and runs each completion once its last frame
 * has been heard, not merely rendered. pull renders from m_queue and moves finished items to
 * m_waiting with their end position; markHeard compares those with the position heard and posts
 * the due completions to this object's thread. One mutex guards the shared state, and pull and
 * markHeard give up their turn rather than wait for it. stop raises the epoch, which makes earlier
 * reports and completions recognisable as outdated.
 */
#include "platform/audio/PlayerNode.h"

#include "platform/Logging.h"
#include "platform/audio/AudioStream.h"
#include "platform/audio/PlaybackAudioFormat.h"

#include <QMetaObject>
#include <algorithm>
#include <vector>

namespace oravel {

PlayerNode::PlayerNode(QObject *parent)
    : QObject(parent)
{
}

void PlayerNode::scheduleBuffer(AudioBuffer buffer, Completion completion)
{
    if (buffer.frameLength() > 0 && buffer.format() != PlaybackAudioFormat::canonical()) {
        // The graph runs in one format; anything else would be misread.
        qCWarning(lcPlatform) << "A buffer not in the playback format was skipped";
        // The emptied buffer is still queued, so its completion runs in turn.
        buffer = {};
    }
    const std::lock_guard lock(m_mutex);
    m_queue.push_back({ std::move(buffer), nullptr, 0, std::move(completion) });
}

void PlayerNode::scheduleStream(std::shared_ptr<AudioStream> stream, Completion completion)
{
    const std::lock_guard lock(m_mutex);
    m_queue.push_back({ {}, std::move(stream), 0, std::move(completion) });
}

void PlayerNode::play()
{
    const std::lock_guard lock(m_mutex);
    m_playing = true;
    m_pauseAtBoundary = false;
    m_rendering = true;
}

void PlayerNode::pause()
{
    const std::lock_guard lock(m_mutex);
    m_playing = false;
    m_rendering = false;
}

void PlayerNode::pauseAtBufferBoundary()
{
    const std::lock_guard lock(m_mutex);
    if (m_playing)
        m_pauseAtBoundary = true;
}

void PlayerNode::stop()
{
    // Swapped out so that the samples are freed outside the lock.
    std::deque<Item> dropped;
    std::deque<Waiting> droppedWaiting;
    {
        const std::lock_guard lock(m_mutex);
        dropped.swap(m_queue);
        droppedWaiting.swap(m_waiting);
        m_position = 0;
        // Completions already posted carry the old number and are dropped on arrival.
        ++m_epoch;
        m_playing = false;
        m_pauseAtBoundary = false;
        m_rendering = false;
        m_heard = 0;
    }
}

bool PlayerNode::isPlaying() const
{
    const std::lock_guard lock(m_mutex);
    // Items rendered but not yet heard still count as playing.
    return m_playing && (!m_queue.empty() || !m_waiting.empty());
}

std::optional<PlayerNode::Pull> PlayerNode::pull(float *const *output, std::size_t frames)
{
    std::unique_lock lock(m_mutex, std::try_to_lock);
    // No value means the lock was busy, unlike a Pull with 0 frames.
    if (!lock.owns_lock())
        return std::nullopt;
    Pull result { 0, false, m_epoch, m_position };
    // One call may span several items: asked for 512 frames with 300 left in the first, it takes
    // 212 from the next.
    while (m_playing && result.frames < frames && !m_queue.empty()) {
        Item &item = m_queue.front();
        std::size_t count = 0;
        const bool finished = render(item, output, result.frames, frames, count);
        result.frames += count;
        if (!finished)
            break;
        // m_position moves only after the loop, so the end is the old position plus the frames
        // rendered so far: 1000 + 300 = 1300. The samples go along and are released with the
        // posted call, not here.
        m_waiting.push_back({ m_position + static_cast<std::int64_t>(result.frames),
            std::move(item.completion), std::move(item.buffer), std::move(item.stream) });
        m_queue.pop_front();
        // Ends the loop through m_playing; later items stay queued for the next play.
        if (m_pauseAtBoundary) {
            m_pauseAtBoundary = false;
            m_playing = false;
            m_rendering = false;
        }
    }
    m_position += static_cast<std::int64_t>(result.frames);
    result.position = m_position;
    result.drained = m_playing && m_queue.empty();
    return result;
}

bool PlayerNode::render(
    Item &item, float *const *output, std::size_t done, std::size_t frames, std::size_t &count)
{
    if (item.stream) {
        float *const at[2] = { output[0] + done, output[1] + done };
        count = item.stream->read(at, frames - done);
        // A stream ends when it says so, not when it gives few frames: one that is merely late
        // stays at the front of the queue.
        return item.stream->isDrained();
    }
    count = std::min(frames - done, item.buffer.frameLength() - item.offset);
    // Testing the count first keeps an empty buffer's channels from being accessed.
    for (std::size_t channel = 0; count > 0 && channel < 2; ++channel)
        std::copy_n(item.buffer.channels[channel].begin() + static_cast<std::ptrdiff_t>(item.offset), count,
            output[channel] + done);
    item.offset += count;
    return item.offset >= item.buffer.frameLength();
}

void PlayerNode::markHeard(std::uint64_t epoch, std::int64_t position)
{
    std::vector<Waiting> due;
    {
        std::unique_lock lock(m_mutex, std::try_to_lock);
        // A missed turn loses nothing, since the next report with a later position collects the
        // items left over.
        if (!lock.owns_lock() || epoch != m_epoch)
            return;
        m_heard = position;
        // pull appends in order of end position, so the search can stop at the first item not yet
        // due.
        while (!m_waiting.empty() && m_waiting.front().endPosition <= position) {
            due.push_back(std::move(m_waiting.front()));
            m_waiting.pop_front();
        }
    }
    for (Waiting &waiting : due)
        deliver(epoch, std::move(waiting));
}

void PlayerNode::deliver(std::uint64_t epoch, Waiting waiting)
{
    // Queued, so the completion runs from the event loop of this object's thread. It is called
    // after the lock is released and may itself schedule or stop.
    QMetaObject::invokeMethod(
        this,
        [this, epoch, completion = std::move(waiting.completion), samples = std::move(waiting.samples),
            stream = std::move(waiting.stream)] {
            {
                const std::lock_guard lock(m_mutex);
                if (epoch != m_epoch)
                    return; // stopped since
            }
            if (completion)
                completion();
        },
        Qt::QueuedConnection);
}

} // namespace oravel
