/*
 * Keeps one pending job per reading id: enqueue fills m_waiting and m_order, run takes jobs out
 * and writes them, and finish and forget wait on m_changed for its progress. m_mutex guards this
 * shared state but is released during the write and the callbacks, so callers can go on queueing.
 */
#include "model/SaveQueue.h"

namespace oravel {

SaveQueue::SaveQueue(Write write)
    : m_write(std::move(write))
{
}

SaveQueue::~SaveQueue()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SaveQueue::enqueue(ListeningSession session, Done done)
{
    {
        const std::lock_guard lock(m_mutex);
        const QString id = session.id;
        auto waiting = m_waiting.find(id);
        if (waiting == m_waiting.end()) {
            waiting = m_waiting.insert(id, Job {});
            m_order.push_back(id);
        }
        // A newer session takes over the id's place in m_order and its earlier callbacks: A1, B1,
        // A2 queued before any starts write A2, then B1.
        waiting->session = std::move(session);
        waiting->done.push_back(std::move(done));
        if (!m_thread.joinable())
            m_thread = std::thread(&SaveQueue::run, this);
    }
    m_changed.notify_all();
}

void SaveQueue::finish()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_waiting.isEmpty() && !m_writing; });
}

void SaveQueue::forget(const QString &id)
{
    std::unique_lock lock(m_mutex);
    Job dropped = m_waiting.take(id);
    m_changed.wait(lock, [&] { return m_writing != id; });
    lock.unlock();
    for (const Done &done : dropped.done)
        if (done)
            done(true);
}

void SaveQueue::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_order.empty(); });
        // Stopping alone does not end the loop; the queue must be empty too.
        if (m_order.empty())
            return;
        const QString id = m_order.front();
        m_order.pop_front();
        if (!m_waiting.contains(id))
            continue;
        Job job = m_waiting.take(id);
        // Set before unlocking, so finish and forget cannot miss a job that has left m_waiting but
        // is not yet written.
        m_writing = id;
        lock.unlock();
        const bool written = m_write(job.session);
        // m_writing is still set here, so a callback that called finish would wait on itself.
        for (const Done &done : job.done)
            if (done)
                done(written);
        job = {};
        lock.lock();
        m_writing.reset();
        m_changed.notify_all();
    }
}

} // namespace oravel
