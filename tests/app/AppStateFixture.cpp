/*
 * Builds the central state on fakes and supplies the sample readings, sign-in data and event
 * processing the tests share. makeState() hands the fakes to the state and keeps plain pointers to
 * some of them, so tests can drive the inside of a running state. Each playback client the state
 * asks for is wrapped in a silent backend and recorded in clients. Asynchronous work moves on only
 * while events are processed, which is what settle() and startAndWait() are for.
 */
#include "AppStateFixture.h"

#include "accounts/CloudProcessingConsent.h"
#include "app/AppDelegate.h"
#include "model/AppConfig.h"
#include "playback/PendingReply.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <QTimeZone>
#include <QUrlQuery>

namespace oravel::test {

// Counts the request, then answers with the fixture's failure if one is set. Otherwise it waits on
// a reply that nobody resolves, so only the token's cancellation ends it. The failure is held by
// reference, so a test can set it after the backend was made.
QCoro::Task<PlaybackResult<BackendClient::SynthesisResult>> SilentPlaybackBackend::streamTTS(
    PlaybackSlot, QString, Voice, QString, CancellationToken token)
{
    ++synthesisRequests;
    if (m_failure)
        co_return std::unexpected(*m_failure);
    auto reply = std::make_shared<PendingReply<bool>>();
    co_await reply->wait(std::move(token), true);
    co_return std::unexpected(PlaybackFailure(Cancelled {}));
}

// Waits for cancellation like streamTTS(), but neither counts the call nor looks at the failure,
// and it never calls the chunk handler.
QCoro::Task<PlaybackResult<void>> SilentPlaybackBackend::interpretStream(
    QList<PlaybackSlot>, Voice, QString, ChunkHandler, CancellationToken token)
{
    auto reply = std::make_shared<PendingReply<bool>>();
    co_await reply->wait(std::move(token), true);
    co_return std::unexpected(PlaybackFailure(Cancelled {}));
}

// Answers with a known false rather than an empty optional, so the caller has a definite answer
// without waiting.
QCoro::Task<PlaybackResult<std::optional<bool>>> SilentPlaybackBackend::providerWorkMustSerialize(
    CancellationToken)
{
    co_return std::optional<bool>(false);
}

QCoro::Task<std::optional<bool>> SilentPlaybackBackend::cachedProviderWorkMustSerialize()
{
    co_return std::optional<bool>(false);
}

namespace {

std::expected<AudioBuffer, PlaybackAudioFormat::Failure> noDecode(const QString &)
{
    return std::unexpected(PlaybackAudioFormat::Failure::invalidAudio);
}

} // namespace

AppStateFixture::AppStateFixture()
    : settings(std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("settings.json"))))
{
}

AppStateFixture::~AppStateFixture()
{
    // The state goes first, while the settings, store and fakes it uses are still alive.
    // Processing events afterwards lets work it left behind finish before those members are
    // destroyed.
    state.reset();
    settle();
}

void AppStateFixture::makeState()
{
    // Destroys the earlier state before building the next, so two never work on the same settings
    // and store. This also leaves audio and synth dangling until they are set again below.
    state.reset();
    auto fakeAudio = std::make_unique<FakeAudioEngine>();
    auto fakeSynth = std::make_unique<FakeSynthesizer>();
    // Taken before the move, since the state owns the fakes from then on. Pointers a test copied
    // from an earlier state are no longer valid.
    audio = fakeAudio.get();
    synth = fakeSynth.get();
    // The decoder is copied here, so a test has to set decode before calling makeState().
    PlaybackEngine::Services services { std::move(fakeAudio), std::move(fakeSynth), nullptr, clock,
        decode ? decode : noDecode, {} };
    state = std::make_unique<AppState>(AppState::Environment {
        .settings = *settings,
        .keychain = keychain,
        .store = store,
        .player = std::move(services),
        .clipboard = [this] { return &clipboard; },
        .playbackClient =
            [this](BackendClient client) {
                auto backend = std::make_shared<SilentPlaybackBackend>(std::move(client), synthesisFailure);
                clients.append(backend);
                return std::shared_ptr<PlaybackBackend>(backend);
            },
        .savePanel = savePanel,
        .reachability = reachability,
        .auth = AuthStore::Services { [this](const QUrl &url) {
                                         opened.append(url);
                                         return true;
                                     },
            [clock = clock](std::chrono::milliseconds duration, CancellationToken token) {
                return clock->sleep(duration, std::move(token));
            },
            [] { return QDateTime::currentDateTimeUtc(); }, {} },
        .keyGrabber = [this]() -> std::unique_ptr<KeyGrabber> {
            // Runs at each request for a grabber, so grabAnswer may change after the state is
            // made. The caller owns the returned fake; grabber only points to it.
            grabber = nullptr;
            if (!grabAnswer)
                return nullptr;
            auto fake = std::make_unique<FakeKeyGrabber>();
            fake->answer = *grabAnswer;
            grabber = fake.get();
            return fake;
        },
    });
}

void AppStateFixture::settle()
{
    // Handling one event can post the next, so a single pass would stop partway through a chain.
    // Thirty passes do not wait for time to go by; slower work needs a wait on a condition, as in
    // startAndWait().
    for (int i = 0; i < 30; ++i)
        QCoreApplication::processEvents();
}

void AppStateFixture::startAndWait()
{
    state->start();
    // A failed ASSERT returns from this helper only, so the calling test carries on after the
    // failure is recorded.
    ASSERT_TRUE(QTest::qWaitFor([this] { return state->libraryReady(); }, 10000));
}

void AppStateFixture::storeConsent()
{
    // The key reflects the server and account of this moment. Call it after makeState(), and again
    // if either changes.
    CloudProcessingConsent::accepted(state->consentScopeKey()).store(*settings);
}

void AppStateFixture::signedInAs(const QString &accessToken)
{
    keychain.write(QStringLiteral("auth-state"),
        AuthStore::AuthState { accessToken, QStringLiteral("r1"), {}, QStringLiteral("D") }.toJson());
}

void AppStateFixture::useIdentityProvider(const ScriptedHttpServer &provider)
{
    settings->setString(QLatin1String(AppConfig::identityProviderURLKey), provider.baseUrl().toString());
    settings->setString(QLatin1String(AppConfig::identityProviderClientIDKey),
        QStringLiteral("client_01HV8Z3K5QW2N7RXJ4M9TBCDEF"));
}

std::expected<void, std::optional<QString>> AppStateFixture::signInThrough(
    ScriptedHttpServer &provider, const QString &access, std::optional<ScriptedHttpServer::Response> refresh)
{
    const char *authenticatePath = "/user_management/authenticate";
    // The code exchange and the refresh use the same path, so queue order decides which gets which
    // answer: the code's answer must go in first.
    provider.enqueue(authenticatePath,
        ScriptedHttpServer::Response::json(200,
            QJsonObject { { QStringLiteral("access_token"), access },
                { QStringLiteral("refresh_token"), QStringLiteral("r2") } }));
    if (refresh)
        provider.enqueue(authenticatePath, *refresh);
    auto task = state->signIn(AuthStore::Provider::google);
    // Reads the value back from the page sign-in has just opened, so the callback matches the
    // pending attempt. The page must already have been requested when signIn() returns its task,
    // or opened would be empty.
    const QString stateValue = QUrlQuery(opened.last()).queryItemValue(QStringLiteral("state"));
    // The browser's redirect, as the session bus hands it to the program.
    AppDelegate delegate(*state);
    delegate.handleSchemeURL(QStringLiteral("oravel://auth/callback?code=C&state=") + stateValue);
    return await(std::move(task));
}

QString AppStateFixture::readingID(int n)
{
    // Pads n to twelve decimal digits, so 7 gives a last group of 000000000007. Decimal digits are
    // valid hex, which keeps the identifier a well-formed UUID.
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// Only builds the reading; the caller saves it if it should be on disk. Without slots,
// session.slots stays as constructed. The lists {{0, 1}, {2}} give slot-0 over sentences 0 and 1,
// and slot-1 over sentence 2. Indices are not checked against sentenceCount.
ListeningSession AppStateFixture::reading(
    const QString &id, int sentenceCount, const QList<QList<qint64>> &slots)
{
    ListeningSession session;
    session.id = id;
    session.title = QStringLiteral("Reading ") + id;
    session.sourceDescription = QStringLiteral("Clipboard");
    session.createdAt = QDateTime::currentDateTimeUtc().addSecs(-60);
    session.lastPlayedAt = session.createdAt;
    for (int i = 0; i < sentenceCount; ++i) {
        Sentence sentence;
        sentence.id = i;
        sentence.text = QStringLiteral("Sentence %1.").arg(i);
        sentence.paragraphIndex = 0;
        session.sentences.append(sentence);
    }
    if (!slots.isEmpty()) {
        QList<PlaybackSlot> built;
        for (qsizetype i = 0; i < slots.size(); ++i) {
            PlaybackSlot slot;
            slot.id = QStringLiteral("slot-%1").arg(i);
            slot.kind = SlotKind::sentence;
            slot.sentenceIndices = slots.at(i);
            slot.text = QStringLiteral("Slot %1.").arg(i);
            built.append(slot);
        }
        session.slots = built;
    }
    return session;
}

bool AppStateFixture::folderExists(const QString &id) const
{
    store.finishSaves(); // what is on disk once the queued saves are written
    const auto folder = store.sessionDirectory(id);
    return folder && QDir(*folder).exists();
}

} // namespace oravel::test
