#include "PlayerFixture.h"

#include "model/AppConfig.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTimeZone>

namespace oravel::test {

PlayerFixture::PlayerFixture()
{
    useBlockOpener({});
}

void PlayerFixture::useBlockOpener(PlaybackEngine::BlockOpener opener)
{
    engine.reset();
    auto fakeAudio = std::make_unique<FakeAudioEngine>();
    auto fakeSynth = std::make_unique<FakeSynthesizer>();
    audio = fakeAudio.get();
    synth = fakeSynth.get();
    PlaybackTiming timing;
    engine = std::make_unique<PlaybackEngine>(PlaybackEngine::Services { std::move(fakeAudio),
        std::move(fakeSynth), store, clock, decodeFakeAudio, timing, std::move(opener) });
    engine->onGateRequired = [this](const BackendError &error) { gates.append(error); };
    engine->onAvailabilityFallback = [this] { ++availabilityFallbacks; };
}

PlayerFixture::~PlayerFixture()
{
    engine.reset();
    settle();
    // A recorded request keeps its chunk handler, which holds the client.
    backend->interpretCalls.clear();
}

void PlayerFixture::settle()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

void PlayerFixture::advance(std::chrono::milliseconds by)
{
    clock->advance(by);
    settle();
}

ListeningSession PlayerFixture::reading(const QStringList &texts)
{
    ListeningSession session;
    session.id = QStringLiteral("R1");
    session.title = QStringLiteral("Reading");
    session.createdAt = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());
    session.lastPlayedAt = session.createdAt;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        Sentence sentence;
        sentence.id = i;
        sentence.text = texts.at(i);
        sentence.paragraphIndex = 0;
        session.sentences.append(sentence);
    }
    return session;
}

void PlayerFixture::load(const ListeningSession &session, bool interpreterOn, bool startPlaying)
{
    engine->load(session, AppConfig::defaultVoice(), interpreterOn, backend, startPlaying);
    settle();
}

void PlayerFixture::storeAudio(ListeningSession &session, qint64 index, double seconds, int rate)
{
    Sentence &sentence = session.sentences[index];
    sentence.audioFileName = store->writeAudio(fakeAudio(seconds, rate), session.id, index);
    sentence.durationSeconds = seconds;
}

void PlayerFixture::hear()
{
    ASSERT_TRUE(audio->finishHead()) << "nothing was playing";
    settle();
}

QString PlayerFixture::lastSpokenText() const
{
    return synth->spoken.isEmpty() ? QString() : synth->spoken.last()->text;
}

} // namespace oravel::test
