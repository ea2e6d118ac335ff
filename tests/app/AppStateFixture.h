#pragma once

#include "FakeKeyGrabber.h"
#include "FakeReachability.h"
#include "FakeSavePanel.h"
#include "RawMimeData.h"
#include "accounts/MemoryKeychain.h"
#include "app/AppState.h"
#include "model/LocalStore.h"
#include "platform/settings/SettingsStore.h"
#include "playback/FakeAudioEngine.h"
#include "playback/FakeClock.h"
#include "playback/FakeSynthesizer.h"
#include "playback/PlaybackBackend.h"
#include "support/Async.h"
#include "support/ScriptedHttpServer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace oravel::test {

// A backend that never answers: its calls wait until the player cancels them,
// unless `failure` (the fixture's) holds a failure to answer synthesis with.
// It keeps the client it stands for, so tests can look at the token and snapshot.
class SilentPlaybackBackend final : public PlaybackBackend {
public:
    SilentPlaybackBackend(BackendClient client, const std::optional<PlaybackFailure> &failure)
        : client(std::move(client))
        , m_failure(failure)
    {
    }

    QCoro::Task<PlaybackResult<BackendClient::SynthesisResult>> streamTTS(
        PlaybackSlot, QString, Voice, QString, CancellationToken token) override;
    QCoro::Task<PlaybackResult<void>> interpretStream(
        QList<PlaybackSlot>, Voice, QString, ChunkHandler, CancellationToken token) override;
    QCoro::Task<PlaybackResult<std::optional<bool>>> providerWorkMustSerialize(CancellationToken) override;
    QCoro::Task<std::optional<bool>> cachedProviderWorkMustSerialize() override;
    [[nodiscard]] bool isConsentCurrent() const override { return true; }
    [[nodiscard]] QStringList expandedAcronyms() const override { return m_acronyms; }
    void resetAcronyms(const QStringList &items) override { m_acronyms = items; }

    BackendClient client;
    int synthesisRequests = 0;

private:
    const std::optional<PlaybackFailure> &m_failure;
    QStringList m_acronyms;
};

// The central state on fakes: settings, keychain and readings in a temporary
// folder, a hand-played audio queue, a hand-driven system voice and a backend
// that never answers.
class AppStateFixture : public ::testing::Test {
protected:
    AppStateFixture();
    ~AppStateFixture() override;

    // (Re)creates the central state over the current settings, keychain and store.
    void makeState();
    static void settle();
    // Runs the launch work and waits until the library is ready.
    void startAndWait();
    // Accepts the terms for the current scope, as the consent sheet would.
    void storeConsent();
    // The keyring holds an account signed in with the token; read when the state is made.
    void signedInAs(const QString &accessToken);
    // Sign-in asks the fake identity provider on `provider`.
    void useIdentityProvider(const ScriptedHttpServer &provider);
    // A sign-in through the browser; the provider answers the code with
    // `access`, and a refresh after it with `refresh`.
    std::expected<void, std::optional<QString>> signInThrough(ScriptedHttpServer &provider,
        const QString &access, std::optional<ScriptedHttpServer::Response> refresh = {});
    // A reading id the store accepts: an upper-case UUID ending in n.
    static QString readingID(int n);
    // A reading of one-sentence slots, or of the given slots (lists of sentence indices).
    static ListeningSession reading(
        const QString &id, int sentenceCount, const QList<QList<qint64>> &slots = {});
    [[nodiscard]] bool folderExists(const QString &id) const;
    [[nodiscard]] std::shared_ptr<SilentPlaybackBackend> lastClient() const
    {
        return clients.isEmpty() ? nullptr : clients.last();
    }

    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> settings;
    MemoryKeychain keychain;
    LocalStore store { [this] { return std::optional(dir.filePath(QStringLiteral("container"))); } };
    RawMimeData clipboard;
    QList<std::shared_ptr<SilentPlaybackBackend>> clients;
    // What every backend answers synthesis with; none: it never answers.
    std::optional<PlaybackFailure> synthesisFailure;
    std::shared_ptr<FakeSavePanel> savePanel = std::make_shared<FakeSavePanel>();
    FakeAudioEngine *audio = nullptr;
    FakeSynthesizer *synth = nullptr;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    // How stored audio decodes; none: every file fails to decode.
    PlaybackEngine::AudioDecoder decode;
    std::shared_ptr<FakeReachability> reachability = std::make_shared<FakeReachability>();
    // What the shortcut's key grab answers; none: the desktop offers no grab.
    std::optional<KeyGrabber::Result> grabAnswer;
    FakeKeyGrabber *grabber = nullptr;
    // The pages sign-in asked the browser to open.
    QList<QUrl> opened;
    std::unique_ptr<AppState> state;
};

} // namespace oravel::test
