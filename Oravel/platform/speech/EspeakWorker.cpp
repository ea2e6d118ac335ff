/*
 * Runs the calls into espeak as tasks on one thread. speak posts a job and returns, while voices
 * and sampleRate post a task and wait for its result. The first task that needs espeak initialises
 * it. During synthesis espeak calls onSynthesis on the same thread, which passes words and samples
 * to the job's listener; finished follows as the last call.
 */
#include "platform/speech/EspeakWorker.h"

#include <algorithm>
#include <cstring>
#include <espeak-ng/speak_lib.h>
#include <future>

namespace oravel {

namespace {

// The job being synthesised; espeak's callback has no other way to find it.
thread_local const EspeakJob *currentJob = nullptr;

int onSynthesis(short *wav, int count, espeak_EVENT *events)
{
    if (!currentJob)
        return 1;
    EspeakListener &listener = *currentJob->listener;
    // On this thread sampleRate answers without posting a task; waiting for one here would block
    // for ever.
    const int rate = EspeakWorker::instance().sampleRate();
    // Words are reported before the samples of the same block. Positions come in milliseconds: 500
    // at a rate of 22050 is sample 11025. Widening before the multiplication keeps long utterances
    // from overflowing an int.
    for (espeak_EVENT *event = events; event && event->type != espeakEVENT_LIST_TERMINATED; ++event) {
        if (event->type == espeakEVENT_WORD)
            listener.wordStarts(
                static_cast<std::size_t>(event->audio_position) * static_cast<std::size_t>(rate) / 1000);
    }
    if (wav && count > 0 && !listener.samples(wav, static_cast<std::size_t>(count)))
        return 1; // abort
    return 0;
}

// Voices that play through an outside program (MBROLA) are left out.
bool isBuiltIn(const espeak_VOICE &voice)
{
    return voice.identifier && std::strncmp(voice.identifier, "mb/", 3) != 0;
}

} // namespace

EspeakWorker &EspeakWorker::instance()
{
    static EspeakWorker worker;
    return worker;
}

// m_thread is declared last, so the mutex, queue and flags that run uses exist before the thread
// starts.
EspeakWorker::EspeakWorker()
    : m_thread([this] { run(); })
{
}

EspeakWorker::~EspeakWorker()
{
    {
        const std::lock_guard lock(m_mutex);
        // run looks at the queue before it ends, so tasks already posted are still carried out and
        // the join waits for them.
        m_quit = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void EspeakWorker::post(std::function<void()> task)
{
    {
        const std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

template <typename T> T EspeakWorker::call(std::function<T()> task)
{
    std::packaged_task<T()> packaged(std::move(task));
    std::future<T> result = packaged.get_future();
    // Capturing by reference works because get keeps this frame alive until the task has run. Not
    // for use on the synthesis thread, which would wait for itself.
    post([&packaged] { packaged(); });
    return result.get();
}

void EspeakWorker::run()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || !m_tasks.empty(); });
            // Awake with an empty queue means m_quit is set.
            if (m_tasks.empty())
                break;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Runs without the lock, so other threads can post during a long utterance.
        task();
    }
    if (m_sampleRate > 0)
        espeak_Terminate();
}

bool EspeakWorker::ensureInitialized()
{
    if (m_sampleRate.load() < 0) {
        const int rate
            = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 100, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (rate > 0)
            espeak_SetSynthCallback(onSynthesis);
        // An error code below zero is stored as 0, which means failed. Left negative it would read
        // as not yet initialised and be tried again with each job.
        m_sampleRate = std::max(rate, 0);
    }
    return m_sampleRate.load() > 0;
}

void EspeakWorker::speak(EspeakJob job)
{
    post([this, job = std::move(job)] { synthesize(job); });
}

int EspeakWorker::sampleRate()
{
    // Known after the first use: no need to wait behind a running utterance.
    if (const int rate = m_sampleRate.load(); rate >= 0 || std::this_thread::get_id() == m_thread.get_id())
        return std::max(rate, 0);
    return call<int>([this] { return ensureInitialized() ? m_sampleRate.load() : 0; });
}

std::vector<EspeakVoiceInfo> EspeakWorker::voices()
{
    return call<std::vector<EspeakVoiceInfo>>([this] {
        std::vector<EspeakVoiceInfo> result;
        if (!ensureInitialized())
            return result;
        // The list and its strings belong to espeak, so they are copied into the result on this
        // thread. Only a voice's first language is taken.
        for (const espeak_VOICE **voice = espeak_ListVoices(nullptr); voice && *voice; ++voice) {
            // `languages` is a priority byte, then the name, for each language.
            if (isBuiltIn(**voice) && (*voice)->languages && (*voice)->languages[0])
                result.push_back(
                    { (*voice)->identifier, (*voice)->name ? (*voice)->name : "", (*voice)->languages + 1 });
        }
        return result;
    });
}

void EspeakWorker::synthesize(const EspeakJob &job)
{
    bool ok = ensureInitialized();
    if (ok)
        ok = espeak_SetVoiceByName(job.voice.empty() ? "en" : job.voice.c_str()) == EE_OK;
    if (ok) {
        espeak_SetParameter(espeakRATE, job.wordsPerMinute, 0);
        espeak_SetParameter(espeakPITCH, job.pitch, 0);
        espeak_SetParameter(espeakVOLUME, job.volume, 0);
        // Synthesis is synchronous: the callbacks run inside espeak_Synth, so the pointer is
        // needed only until it returns.
        currentJob = &job;
        // The size includes the terminating zero.
        ok = espeak_Synth(job.text.c_str(), job.text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                 nullptr, nullptr)
            == EE_OK;
        currentJob = nullptr;
    }
    // Reached on failure as well, so a listener is told of the end even when espeak never started.
    job.listener->finished(ok);
}

} // namespace oravel
