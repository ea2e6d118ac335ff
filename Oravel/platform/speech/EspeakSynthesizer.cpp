/*
 * Speaks queued utterances one after another. speak fills the queue, startNext turns the front
 * utterance into a job for the espeak thread with a VoiceFeed as its listener, and the feed's
 * events come back to onStarted and onEnded, which tell the delegate and start the next one. Each
 * utterance has a token; a stop raises it, so events that arrive late no longer match and are
 * dropped. The token and the voice node pointer are also kept in a session shared with the feeds,
 * under its own mutex.
 */
#include "platform/speech/EspeakSynthesizer.h"

#include "platform/Logging.h"
#include "platform/audio/AudioGraph.h"
#include "platform/speech/EspeakWorker.h"
#include "platform/speech/VoiceFeed.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace oravel {

namespace {
constexpr int kNormalWordsPerMinute = 175;
constexpr int kSlowestWordsPerMinute = 80;
constexpr int kFastestWordsPerMinute = 450;
// The rate scale is logarithmic: 0.32 of it doubles the pace.
constexpr double kRatePerDoubling = 0.32;
} // namespace

EspeakSynthesizer::EspeakSynthesizer(AudioGraph &graph, QObject *parent)
    : QObject(parent)
    , m_graph(graph)
    , m_session(std::make_shared<VoiceFeed::Session>())
{
    m_session->node = &m_graph.voiceNode();
    m_graph.voiceNode().play();
}

EspeakSynthesizer::~EspeakSynthesizer()
{
    // A job waiting in the worker can outlive this object and still hold the session. Clearing the
    // node and moving the token on under the mutex cuts such a job off from both.
    const std::lock_guard lock(m_session->mutex);
    m_session->node = nullptr;
    ++m_session->token;
}

int EspeakSynthesizer::wordsPerMinute(float rate)
{
    // With 0.5 as the normal rate, 0.82 gives twice the pace, 350 words per minute. Rate 1.0 would
    // give about 517 and is held at 450; rate 0 would give about 59 and is raised to 80.
    const double pace = std::exp2((static_cast<double>(rate) - kDefaultSpeechRate) / kRatePerDoubling);
    return std::clamp(static_cast<int>(std::lround(kNormalWordsPerMinute * pace)), kSlowestWordsPerMinute,
        kFastestWordsPerMinute);
}

QString EspeakSynthesizer::languageTag(const QString &espeakLanguage)
{
    QStringList parts = espeakLanguage.split(QLatin1Char('-'));
    // Starts at 1 because the first part is the language, which is lowercased below. Parts of
    // other lengths stay as they are: "zh-latn-pinyin" becomes "zh-Latn-pinyin".
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (parts[i].size() == 2)
            parts[i] = parts[i].toUpper(); // a region
        else if (parts[i].size() == 4)
            parts[i] = parts[i].left(1).toUpper() + parts[i].mid(1); // a script
    }
    if (!parts.isEmpty())
        parts[0] = parts[0].toLower();
    return parts.join(QLatin1Char('-'));
}

QList<SpeechVoice> EspeakSynthesizer::speechVoices() const
{
    // Asked for once and then kept, even when the list is empty, because the worker answers only
    // after the jobs ahead of it are done.
    if (!m_voices) {
        m_voices.emplace();
        for (const EspeakVoiceInfo &info : EspeakWorker::instance().voices())
            m_voices->append({ QString::fromStdString(info.identifier), QString::fromStdString(info.name),
                languageTag(QString::fromStdString(info.language)), 0 });
    }
    return *m_voices;
}

std::optional<SpeechVoice> EspeakSynthesizer::voiceForLanguage(const QString &languageTag) const
{
    const QList<SpeechVoice> voices = speechVoices();
    // The whole tag must match apart from case, so "en" does not find "en-US"; the first match in
    // espeak's order wins.
    const auto found = std::ranges::find_if(voices, [&](const SpeechVoice &voice) {
        return voice.language.compare(languageTag, Qt::CaseInsensitive) == 0;
    });
    if (found == voices.end())
        return std::nullopt;
    return *found;
}

void EspeakSynthesizer::speak(SpeechUtterancePtr utterance)
{
    m_queue.push_back(std::move(utterance));
    // m_current stays set while paused too, so an utterance added then waits in the queue.
    if (!m_current)
        startNext();
}

void EspeakSynthesizer::startNext()
{
    if (m_queue.empty())
        return;
    m_current = m_queue.front();
    m_queue.pop_front();
    // Without output the job is still sent, so the utterance goes through the same events as
    // usual.
    if (const auto started = m_graph.start(); !started)
        qCWarning(lcPlatform) << "The system voice has no output:" << errorDescription(started.error());
    // The new token has to be in the session before the job is posted, since the synthesis thread
    // may begin with it at once.
    const std::uint64_t token = ++m_token;
    {
        const std::lock_guard lock(m_session->mutex);
        m_session->token = token;
    }
    // The first call waits until espeak is initialised. If that failed the rate is 0, which is
    // raised to 1 for the feed, and the worker ends the job as failed.
    const int sampleRate = EspeakWorker::instance().sampleRate();
    QPointer<EspeakSynthesizer> self(this);
    VoiceFeed::Events events { [self, token] {
                                  if (self)
                                      self->onStarted(token);
                              },
        [self, token] {
            if (self)
                self->onEnded(token, true);
        },
        [self, token] {
            // Queued on the application object, so self is tested and used from the event loop's
            // thread and not where the failure was noticed.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, token] {
                    if (self)
                        self->onEnded(token, false);
                },
                Qt::QueuedConnection);
        } };
    // An empty identifier lets the worker choose its default voice. A pitch multiplier of 1.0
    // becomes 50 and 2.0 reaches the top at 100; a volume of 1.0 becomes 100, and anything above
    // 2.0 is held at 200.
    EspeakJob job { m_current->text.toStdString(),
        m_current->voice ? m_current->voice->identifier.toStdString() : std::string(),
        wordsPerMinute(m_current->rate),
        std::clamp(static_cast<int>(std::lround(50 * m_current->pitchMultiplier)), 0, 100),
        std::clamp(static_cast<int>(std::lround(100 * m_current->volume)), 0, 200), nullptr };
    job.listener = std::make_shared<VoiceFeed>(
        m_session, token, std::max(sampleRate, 1), m_current->postUtteranceDelaySeconds, std::move(events));
    EspeakWorker::instance().speak(std::move(job));
}

void EspeakSynthesizer::onStarted(std::uint64_t token)
{
    if (token != m_token || !m_current)
        return;
    m_speaking = true;
    if (m_delegate)
        m_delegate->speechDidStart(m_current);
}

void EspeakSynthesizer::onEnded(std::uint64_t token, bool finished)
{
    if (token != m_token || !m_current)
        return;
    // The local reference keeps the utterance for the delegate after m_current is cleared.
    const SpeechUtterancePtr utterance = std::exchange(m_current, nullptr);
    m_speaking = false;
    if (!finished)
        qCWarning(lcPlatform) << "espeak-ng could not speak an utterance";
    if (m_delegate) {
        if (finished)
            m_delegate->speechDidFinish(utterance);
        else
            m_delegate->speechDidCancel(utterance);
    }
    startNext();
}

void EspeakSynthesizer::invalidate()
{
    const std::uint64_t token = ++m_token;
    // The token change and the node's stop share one lock, so a thread holding the session mutex
    // sees both or neither.
    const std::lock_guard lock(m_session->mutex);
    m_session->token = token;
    m_graph.voiceNode().stop();
}

bool EspeakSynthesizer::stopSpeaking(SpeechBoundary)
{
    // Only immediate stops are asked for; a word-boundary stop is one too.
    const bool wasActive = m_current || !m_queue.empty();
    m_queue.clear();
    m_current.reset();
    m_speaking = false;
    m_paused = false;
    // The delegate hears nothing of a stop: with the token raised, onStarted and onEnded return
    // early for the old utterance.
    invalidate();
    // startNext does not start the node, so it must be left playing here for the next utterance,
    // also when the stop came during a pause.
    m_graph.voiceNode().play();
    return wasActive;
}

bool EspeakSynthesizer::pauseSpeaking(SpeechBoundary boundary)
{
    if (!m_current || m_paused)
        return false;
    if (boundary == SpeechBoundary::word)
        m_graph.voiceNode().pauseAtBufferBoundary();
    else
        m_graph.voiceNode().pause();
    // Set at once for either boundary. m_speaking is left alone, so a paused utterance can still
    // count as speaking.
    m_paused = true;
    return true;
}

bool EspeakSynthesizer::continueSpeaking()
{
    if (!m_paused)
        return false;
    m_paused = false;
    m_graph.voiceNode().play();
    return true;
}

} // namespace oravel
