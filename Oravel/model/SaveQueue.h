#pragma once

#include "model/ListeningSession.h"

#include <QHash>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace oravel {

// Writes readings one after another on a thread of its own, so that the
// caller only hands over a copy (which shares its data) and goes on. A save
// still waiting when a newer one of the same reading comes is dropped: the
// newer one holds everything it would write, and since one thread writes in
// turn, an older file never replaces a newer one. The thread starts with the
// first save; destruction writes what is queued, then ends it.
class SaveQueue {
public:
    using Write = std::function<bool(const ListeningSession &)>;
    // Runs on the writer thread with whether the file was written.
    using Done = std::function<void(bool written)>;

    explicit SaveQueue(Write write);
    SaveQueue(const SaveQueue &) = delete;
    SaveQueue &operator=(const SaveQueue &) = delete;
    ~SaveQueue();

    // A dropped save's `done` is told the outcome of the save that replaced it.
    void enqueue(ListeningSession session, Done done = {});
    // Returns once every save queued so far is written.
    void finish();
    // Drops the reading's waiting save and waits for one being written;
    // the dropped `done` is told it was written (the reading goes on purpose).
    void forget(const QString &id);

private:
    struct Job {
        ListeningSession session;
        std::vector<Done> done;
    };

    void run();

    Write m_write;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Reading ids in the order of their first waiting save; ids whose save
    // was dropped are skipped.
    std::deque<QString> m_order;
    QHash<QString, Job> m_waiting;
    std::optional<QString> m_writing;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace oravel
