#include "platform/audio/AudioGraph.h"

#include "platform/Logging.h"
#include "platform/audio/AudioRenderer.h"
#include "platform/audio/NullAudioSink.h"
#include "platform/audio/PlaybackAudioFormat.h"
#include "platform/audio/QtAudioSink.h"
#include "platform/audio/WavFileSink.h"

#include <QAbstractEventDispatcher>
#include <QMediaDevices>
#include <QThread>
#include <algorithm>
#include <future>

namespace oravel {

AudioGraph::AudioGraph(AudioSinkChoice choice, QObject *parent)
    : QObject(parent)
    , m_choice(std::move(choice))
    , m_player(new PlayerNode(this))
    , m_voice(new PlayerNode(this))
{
}

AudioGraph::AudioGraph(AudioSinkFactory sinkFactory, QObject *parent)
    : AudioGraph(AudioSinkChoice {}, parent)
{
    m_customFactory = std::move(sinkFactory);
}

AudioGraph::~AudioGraph()
{
    if (m_thread) {
        m_stopRequested = true;
        m_thread->wait();
    }
}

void AudioGraph::setTimePitchRate(float rate)
{
    // Written this way round so that NaN gives the lowest rate too.
    m_rate = rate > kMinimumRate ? std::min(rate, kMaximumRate) : kMinimumRate;
}

AudioSinkFactory AudioGraph::factoryFor(AudioSinkChoice::Kind kind) const
{
    switch (kind) {
    case AudioSinkChoice::Kind::null:
        return [] { return std::make_unique<NullAudioSink>(); };
    case AudioSinkChoice::Kind::wavFile:
        return [path = m_choice.wavPath] { return std::make_unique<WavFileSink>(path); };
    case AudioSinkChoice::Kind::automatic:
    case AudioSinkChoice::Kind::soundServer:
        break;
    }
    // The device is looked up here, on the main thread, where QMediaDevices lives.
    return [device = QMediaDevices::defaultAudioOutput()] { return std::make_unique<QtAudioSink>(device); };
}

std::expected<void, AudioEngineError> AudioGraph::start()
{
    if (isRunning())
        return {};
    if (m_customFactory)
        return startWith(m_customFactory);
    auto started = startWith(factoryFor(m_choice.kind));
    if (!started && m_choice.kind == AudioSinkChoice::Kind::automatic) {
        qCInfo(lcPlatform) << "No sound server output:" << errorDescription(started.error())
                           << "Audio goes to the null output.";
        return startWith(factoryFor(AudioSinkChoice::Kind::null));
    }
    return started;
}

std::expected<void, AudioEngineError> AudioGraph::startWith(const AudioSinkFactory &factory)
{
    m_stopRequested = false;
    std::promise<std::expected<void, AudioEngineError>> opened;
    std::future<std::expected<void, AudioEngineError>> result = opened.get_future();
    // The thread owns the promise, so that it stays alive until set_value returns.
    std::unique_ptr<QThread> thread(QThread::create([this, factory, opened = std::move(opened)]() mutable {
        const std::unique_ptr<AudioSink> sink = factory();
        AudioRenderer renderer(*m_player, *m_voice, m_rate);
        const auto open = sink->open(PlaybackAudioFormat::canonical());
        opened.set_value(open);
        if (!open)
            return;
        renderer.run(*sink, m_stopRequested, [] {
            if (auto *dispatcher = QThread::currentThread()->eventDispatcher())
                dispatcher->processEvents(QEventLoop::AllEvents);
        });
    }));
    thread->setObjectName(QStringLiteral("oravel-audio"));
    thread->start(QThread::TimeCriticalPriority);
    auto outcome = result.get();
    if (!outcome) {
        thread->wait();
        return outcome;
    }
    m_thread = std::move(thread);
    return outcome;
}

} // namespace oravel
