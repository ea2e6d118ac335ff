#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace oravel {

// Receives one utterance's audio on the synthesis thread.
class EspeakListener {
public:
    virtual ~EspeakListener() = default;
    // 16-bit mono samples at EspeakWorker::sampleRate(); false stops synthesis.
    virtual bool samples(const short *samples, std::size_t count) = 0;
    // A word starts at this sample of the utterance.
    virtual void wordStarts(std::size_t sample) = 0;
    // The utterance is done; `ok` is false when espeak failed.
    virtual void finished(bool ok) = 0;
};

struct EspeakJob {
    std::string text; // UTF-8
    std::string voice; // espeak voice identifier; empty: espeak's default voice
    int wordsPerMinute = 175;
    int pitch = 50; // 0...100
    int volume = 100; // 0...200
    std::shared_ptr<EspeakListener> listener;
};

struct EspeakVoiceInfo {
    std::string identifier; // e.g. "gmw/en-US"
    std::string name; // e.g. "English_(America)"
    std::string language; // espeak's own spelling, e.g. "en-us"
};

// libespeak-ng keeps global state, so the whole process uses it from this
// one thread, which runs jobs one after another. Methods may be called from
// any thread; listeners are called on the synthesis thread.
class EspeakWorker {
public:
    static EspeakWorker &instance();
    ~EspeakWorker();

    void speak(EspeakJob job);
    // Installed voices that need nothing beyond espeak itself. Blocks.
    [[nodiscard]] std::vector<EspeakVoiceInfo> voices();
    // The sample rate of every utterance (0 when espeak failed to start). Blocks.
    [[nodiscard]] int sampleRate();

private:
    EspeakWorker();
    void post(std::function<void()> task);
    template <typename T> T call(std::function<T()> task);
    void run();
    // On the synthesis thread:
    bool ensureInitialized();
    void synthesize(const EspeakJob &job);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks; // guarded by m_mutex
    bool m_quit = false; // guarded by m_mutex
    // Written once by the synthesis thread; -1: not yet initialised.
    std::atomic<int> m_sampleRate { -1 };
    std::thread m_thread;
};

} // namespace oravel
