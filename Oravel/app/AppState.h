#pragma once

#include "accounts/AuthStore.h"
#include "accounts/CloudProcessingPolicy.h"
#include "app/AccountEpoch.h"
#include "app/FileDialogSavePanel.h"
#include "app/HeldReading.h"
#include "app/HomePlayback.h"
#include "app/HotkeyManager.h"
#include "app/ImportActivity.h"
#include "app/ReadingImages.h"
#include "app/ReadingStamp.h"
#include "backend/BackendClient.h"
#include "import/ImageSlot.h"
#include "model/AutoDeletePolicy.h"
#include "model/ListeningSession.h"
#include "model/NewReadingVoicePreferences.h"
#include "model/Voice.h"
#include "platform/async/CancellationToken.h"
#include "platform/speech/NativeSpeechSynthesizing.h"
#include "playback/PlaybackEngine.h"

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

class QMimeData;

namespace oravel {

class GuardedReadingStore;
class Keychain;
class LocalStore;
class NetworkReachability;
class PlaybackBackend;
class PlaybackClock;
class SettingsStore;

// The one central state of the program: the account, the player, the saved
// readings, what the windows show and the bookkeeping that lets every
// asynchronous step of a reading see that its result went stale. Every
// reading runs through it from intake to playback. Main thread only.
class AppState : public QObject, private ReadingImages::Host {
    Q_OBJECT
    Q_PROPERTY(QString selectedSessionID READ selectedSessionIDText WRITE setSelectedSessionIDText NOTIFY
            selectedSessionIDChanged)
    Q_PROPERTY(QString startingSessionID READ startingSessionIDText NOTIFY startingSessionIDChanged)
    Q_PROPERTY(
        bool showAccountGate READ showAccountGate WRITE setShowAccountGate NOTIFY showAccountGateChanged)
    Q_PROPERTY(bool showOnboarding READ showOnboarding WRITE setShowOnboarding NOTIFY showOnboardingChanged)
    Q_PROPERTY(bool showCloudProcessingConsent READ showCloudProcessingConsent WRITE
            setShowCloudProcessingConsent NOTIFY showCloudProcessingConsentChanged)
    Q_PROPERTY(QString statusMessage READ statusMessageText NOTIFY statusMessageChanged)
    Q_PROPERTY(oravel::ImportActivity importActivity READ importActivity NOTIFY importActivityChanged)
    Q_PROPERTY(bool fallbackActive READ fallbackActive NOTIFY fallbackActiveChanged)
    Q_PROPERTY(
        bool serviceContinuityActive READ serviceContinuityActive NOTIFY serviceContinuityActiveChanged)
    Q_PROPERTY(bool fallbackBannerDismissed READ fallbackBannerDismissed WRITE setFallbackBannerDismissed
            NOTIFY fallbackBannerDismissedChanged)
    Q_PROPERTY(bool interpreterOn READ interpreterOn WRITE setInterpreterOn NOTIFY interpreterOnChanged)
    Q_PROPERTY(QString voiceID READ voiceID NOTIFY voiceChanged)
    Q_PROPERTY(QString autoDeletePolicy READ autoDeletePolicyText WRITE setAutoDeletePolicyText NOTIFY
            autoDeletePolicyChanged)
    Q_PROPERTY(bool libraryReady READ libraryReady NOTIFY libraryReadyChanged)
    Q_PROPERTY(QString signInProvider READ signInProvider NOTIFY signInChanged)
    Q_PROPERTY(QString signInError READ signInError NOTIFY signInChanged)

public:
    // What the central state stands on; the program passes the shared
    // instances, tests their own.
    struct Environment {
        SettingsStore &settings;
        Keychain &keychain;
        LocalStore &store;
        PlaybackEngine::Services player;
        // The general clipboard's current data.
        std::function<const QMimeData *()> clipboard;
        // The player's view of a freshly built backend client.
        std::function<std::shared_ptr<PlaybackBackend>(BackendClient)> playbackClient;
        // Where an exported MP3 goes.
        std::shared_ptr<ExportSavePanel> savePanel = std::make_shared<FileDialogSavePanel>();
        // What the offline check asks; none: the system's network information.
        std::shared_ptr<NetworkReachability> reachability = {};
        // The browser and the clock of sign-in.
        AuthStore::Services auth = AuthStore::systemServices();
        // The desktop-wide key grab of the shortcut; none where there is none.
        std::function<std::unique_ptr<KeyGrabber>()> keyGrabber = {};
    };

    // How a reading comes to the player.
    struct PlaybackStart {
        // The stored copy is loaded: image texts may have been written into it meanwhile.
        bool preferStoredCopy = false;
        // A reading just made takes the new-reading voice, unless the user chose a voice since it was
        // stamped.
        bool newReading = false;
    };

    using ImageSlots = QList<ImagePipeline::ImageSlot>;
    // A reading made from an intake, or the sentence its failure shows (none: silent).
    using PreparedReading = std::expected<ListeningSession, std::optional<QString>>;
    using ClientError = oravel::ClientError;

    static constexpr auto onboardingVersion = "2026-12-mac-three-step-v1";

    explicit AppState(Environment environment, QObject *parent = nullptr);
    ~AppState() override;

    [[nodiscard]] AuthStore &auth() const { return *m_auth; }
    [[nodiscard]] PlaybackEngine &player() const { return *m_player; }
    [[nodiscard]] HotkeyManager &hotkeys() const { return *m_hotkeys; }
    [[nodiscard]] ReadingImages &images() const { return *m_images; }
    [[nodiscard]] SettingsStore &settings() const { return m_environment.settings; }

    // Published state.
    [[nodiscard]] const QList<ListeningSession> &sessions() const { return m_sessions; }
    [[nodiscard]] const std::optional<QString> &selectedSessionID() const { return m_selectedSessionID; }
    [[nodiscard]] const std::optional<QString> &startingSessionID() const { return m_startingSessionID; }
    [[nodiscard]] bool showAccountGate() const { return m_showAccountGate; }
    [[nodiscard]] bool showOnboarding() const { return m_showOnboarding; }
    [[nodiscard]] bool showCloudProcessingConsent() const { return m_showCloudProcessingConsent; }
    [[nodiscard]] const std::optional<QString> &statusMessage() const { return m_statusMessage; }
    [[nodiscard]] const ImportActivity &importActivity() const { return m_importActivity; }
    [[nodiscard]] bool fallbackActive() const { return m_fallbackActive; }
    [[nodiscard]] bool serviceContinuityActive() const { return m_serviceContinuityActive; }
    [[nodiscard]] bool fallbackBannerDismissed() const { return m_fallbackBannerDismissed; }
    [[nodiscard]] bool interpreterOn() const override { return m_interpreterOn; }
    [[nodiscard]] const NewReadingVoicePreferences &newReadingVoicePreferences() const
    {
        return m_newReadingVoicePreferences;
    }
    [[nodiscard]] const Voice &voice() const { return m_voice; }
    [[nodiscard]] AutoDeletePolicy autoDeletePolicy() const { return m_autoDeletePolicy; }
    [[nodiscard]] bool libraryReady() const { return m_homePlayback.libraryReady; }
    // The sign-in the sheet started, whichever sheet shows it: the provider
    // ("apple", "google", "email") while it runs, else empty; and the
    // sentence of the last one that failed, empty once another starts or
    // the sheet is asked for afresh.
    [[nodiscard]] QString signInProvider() const { return m_signInProvider; }
    [[nodiscard]] QString signInError() const { return m_signInError; }

    // Why the current reading waits, and for what.
    [[nodiscard]] const HeldReading &heldReading() const { return m_held; }

    // Bookkeeping.
    [[nodiscard]] QUuid readingRequest() const { return m_readingRequest; }
    [[nodiscard]] AccountEpoch &epoch() { return m_epoch; }
    [[nodiscard]] HomePlayback &homePlayback() { return m_homePlayback; }

    // Settings; each assignment writes its key, also for an unchanged value.
    void setInterpreterOn(bool on);
    void setVoice(const Voice &voice);
    void setNewReadingVoicePreferences(const NewReadingVoicePreferences &preferences);
    void setAutoDeletePolicy(AutoDeletePolicy policy);
    void applyAutoDelete();

    // Start-up and home playback. The library is ready (libraryReadyChanged)
    // once the stored readings are loaded.
    void start();
    // Starts reading the store beside the main thread, so that it runs while
    // the window is built; start() takes the result. Once only.
    void beginLibraryLoad();
    Q_INVOKABLE void syncHomeSelection();
    // The main window's content came on screen (reload, then maybe the home
    // reading) or left it.
    Q_INVOKABLE void setMainContentVisible(bool visible);
    Q_INVOKABLE void reloadSessions();

    // Intake.
    Q_INVOKABLE bool readClipboard();
    // The global shortcut was pressed: the clipboard, or a sentence naming the
    // shortcut and the program brought forward when it holds nothing.
    void readClipboardFromHotkey();
    Q_INVOKABLE void startReading(const QString &text, const QString &title);
    // `address`: the text the link was read from, when there is one.
    void openLink(const QUrl &url, const QString &address = {});
    void openFile(const QUrl &url, std::function<void()> completion = {});
    // A hand-off woken by "oravel://play?inbox=<id>": the item becomes a
    // reading and its folder is deleted; a second wake-up while the first is
    // at work does nothing. Returns at once.
    void consumeInbox(const QString &id);
    [[nodiscard]] const QSet<QString> &consumingInboxIDs() const { return m_consumingInboxIDs; }

    // From a prepared reading to playback.
    void beginCloudProcessing(const ListeningSession &reading, QUuid request, const ImageSlots &images);
    void startPlayback(const ListeningSession &reading, const ReadingStamp &stamp, PlaybackStart how);

    [[nodiscard]] Q_INVOKABLE bool isPlaying(const QString &readingID) const;
    void togglePlayback(const ListeningSession &reading);
    void storePlayerSession();

    // Consent.
    [[nodiscard]] Q_INVOKABLE QString consentScopeKey();
    [[nodiscard]] CloudProcessingPolicy storedCloudProcessingPolicy();
    Q_INVOKABLE bool acceptCloudProcessing(const QString &scope);
    Q_INVOKABLE bool completeOnboarding(bool agrees, const QString &scope);
    Q_INVOKABLE void handleServerChanged();
    [[nodiscard]] Q_INVOKABLE bool needsCloudRecovery() const;
    Q_INVOKABLE void retryCloudProcessing();
    void holdForCloudRecovery(const QString &readingID, const std::optional<QString> &message);

    // Backend clients and gates.
    QCoro::Task<std::expected<BackendClient, ClientError>> makeBackendClient() override;
    void handleGateRequired(const BackendError &error);
    void routeStartError(const ClientError &error, const std::optional<ListeningSession> &reading);
    // The user's sentence for the error; empty for a cancellation.
    [[nodiscard]] static QString errorSentence(const ClientError &error);
    void enterServiceContinuityFallback();
    void leaveFallbackAfterGate();
    QCoro::Task<> continueAfterGate();

    // Reset, selection, deletion, voice choice.
    QUuid resetForNewReading();
    void playReading(const ListeningSession &reading, std::optional<qint64> sentenceIndex, bool select);
    // Starts the reading over from its position (or the sentence), whatever plays now.
    void restartReading(const ListeningSession &reading, std::optional<qint64> sentenceIndex);
    void deleteReading(const ListeningSession &reading);
    // Both look at the player's copy when it holds the same reading.
    [[nodiscard]] bool hasDownloadableAudio(const ListeningSession &reading) const;
    // Asks where to save and writes the stored audio as one MP3; failures end as the status message.
    void downloadMP3(const ListeningSession &reading);
    void chooseVoice(const Voice &voice);
    Q_INVOKABLE void chooseVoiceID(const QString &voiceID);

    // Account changes. A failed sign-in ends with the sentence to show, or
    // none when it is silent (cancelled, or overtaken by another change).
    QCoro::Task<std::expected<void, std::optional<QString>>> signIn(AuthStore::Provider provider);
    // The sign-in sheet's buttons ("apple", "google", "email"); nothing while
    // one runs. Its progress and outcome show in signInProvider and signInError.
    Q_INVOKABLE void beginSignIn(const QString &provider);
    Q_INVOKABLE void signOut();
    void resetAfterAccountChange();
    // Assigns the voice for this reading without storing it as the user's pick.
    void adoptVoiceForCurrentReading(const Voice &voice, bool playerHoldsReading);

    // Termination: the position of the current reading is saved, and every
    // queued save is written before this returns.
    void persistPlaybackPosition();

    // Text for QML.
    [[nodiscard]] QString selectedSessionIDText() const { return m_selectedSessionID.value_or(QString()); }
    void setSelectedSessionIDText(const QString &id);
    [[nodiscard]] QString startingSessionIDText() const { return m_startingSessionID.value_or(QString()); }
    [[nodiscard]] QString statusMessageText() const { return m_statusMessage.value_or(QString()); }
    [[nodiscard]] QString voiceID() const { return m_voice.id; }
    [[nodiscard]] QString autoDeletePolicyText() const { return rawValue(m_autoDeletePolicy); }
    void setAutoDeletePolicyText(const QString &raw);

    void setShowAccountGate(bool shown);
    void setShowOnboarding(bool shown);
    void setShowCloudProcessingConsent(bool shown);
    void setFallbackBannerDismissed(bool dismissed);
    void setStatusMessage(const std::optional<QString> &message);

Q_SIGNALS:
    // The program should come to the front, taking the focus.
    void activationRequested();
    void sessionsChanged();
    void libraryReadyChanged();
    void selectedSessionIDChanged();
    void startingSessionIDChanged();
    void showAccountGateChanged();
    void showOnboardingChanged();
    void showCloudProcessingConsentChanged();
    void statusMessageChanged();
    void importActivityChanged();
    // An intake's work ended, whether its reading was taken or dropped for a newer one.
    void intakeEnded(QUuid request);
    void fallbackActiveChanged();
    void serviceContinuityActiveChanged();
    void fallbackBannerDismissedChanged();
    void interpreterOnChanged();
    void voiceChanged();
    void newReadingVoicePreferencesChanged();
    void autoDeletePolicyChanged();
    void signInChanged();

private:
    [[nodiscard]] static bool isStudioVoice(const Voice &voice);

    // Construction and launch.
    void readSettings();
    QCoro::Task<> loadLibrary();
    void wirePlayerCallbacks();
    // Inbox items left over by a crashed deposit or never woken for. Any thread.
    static void removeStaleInboxItems(const QDateTime &now);

    // Published setters.
    void setSessions(QList<ListeningSession> sessions);
    void setStartingSessionID(const std::optional<QString> &id);
    void setImportActivity(const ImportActivity &activity);
    void finishImport(QUuid request);
    void setFallbackActive(bool active);
    void setServiceContinuityActive(bool active);

    // Work queued behind what the main thread is doing now: the "main-thread
    // task" that each step starts.
    static QCoro::Task<> nextMainThreadTurn();

    // Intake tasks.
    // The stamp of a step that begins now for the request.
    [[nodiscard]] ReadingStamp stampFor(QUuid request) const;
    // Same request, same account.
    [[nodiscard]] bool isCurrent(const ReadingStamp &stamp) const override;
    // Hands a current reading to cloud processing; drops a stale one; shows a failure.
    void finishIntake(const ReadingStamp &stamp, const PreparedReading &reading, const ImageSlots &images);
    void applyIntakeFailure(const ReadingStamp &stamp, const std::optional<QString> &message);
    QCoro::Task<> runStartReading(ReadingStamp stamp, QString text, QString title);
    QCoro::Task<> runOpenLink(ReadingStamp stamp, QUrl url, QString address);
    QCoro::Task<> runOpenFile(ReadingStamp stamp, QUrl url, std::shared_ptr<class ReadingFileAccess> access,
        std::function<void()> completion);
    void continueAfterStartImage(
        const ReadingStamp &stamp, const QString &readingID, ImageSlots images, const QString &startImageID);

    // Playback start.
    [[nodiscard]] bool adoptNewReadingVoice(const ListeningSession &reading, QUuid request);
    QCoro::Task<> runOrdinaryStart(QUuid request, PlaybackStart how, ListeningSession reading);
    [[nodiscard]] ListeningSession chooseReadingToLoad(
        bool preferStoredCopy, const ListeningSession &reading) const;
    void loadIntoPlayer(const ListeningSession &reading, std::shared_ptr<PlaybackBackend> client);
    void loadWithSystemVoice(const ListeningSession &reading, QUuid request);
    void refreshPolicy();
    void applyVoiceAfterSignIn();
    QCoro::Task<> runSignInForView(AuthStore::Provider provider);
    void setSignInProgress(const QString &provider, const QString &error);
    [[nodiscard]] std::optional<ListeningSession> readingToContinue() const;
    // Ends the cloud's hold when it holds the reading; its image slots still open.
    [[nodiscard]] ImageSlots takeCloudHold(const QString &readingID);
    [[nodiscard]] std::optional<ListeningSession> storedReading(const QString &id) const;

    // The reading's images as their resolution sees the central state (AppStateImages.cpp).
    [[nodiscard]] ReadingStamp currentStamp() const override;
    [[nodiscard]] bool systemVoiceReads() const override { return m_fallbackActive; }
    [[nodiscard]] Voice currentVoice() const override { return m_voice; }
    [[nodiscard]] bool cloudProcessingAllowed() override;
    void continueWithSystemVoice() override;
    void holdAfterImageFailure(const QString &readingID, const ClientError &error) override;
    void writeImageText(
        const QString &readingID, const QString &slotID, const QString &text, bool generated) override;

    Environment m_environment;
    std::shared_ptr<PlaybackClock> m_clock;
    QFuture<QList<ListeningSession>> m_libraryLoad;
    bool m_libraryLoadBegun = false;
    std::shared_ptr<GuardedReadingStore> m_readingStore;
    std::unique_ptr<AuthStore> m_auth;
    std::unique_ptr<PlaybackEngine> m_player;
    std::unique_ptr<HotkeyManager> m_hotkeys;
    std::unique_ptr<ReadingImages> m_images;

    QList<ListeningSession> m_sessions;
    std::optional<QString> m_selectedSessionID;
    std::optional<QString> m_startingSessionID;
    bool m_showAccountGate = false;
    bool m_showOnboarding = false;
    bool m_showCloudProcessingConsent = false;
    std::optional<QString> m_statusMessage;
    ImportActivity m_importActivity;
    bool m_fallbackActive = false;
    bool m_serviceContinuityActive = false;
    bool m_fallbackBannerDismissed = false;
    bool m_interpreterOn = true;
    NewReadingVoicePreferences m_newReadingVoicePreferences;
    int m_manualVoiceRevision = 0;
    bool m_adoptingNewReadingVoice = false;
    Voice m_voice;
    AutoDeletePolicy m_autoDeletePolicy = AutoDeletePolicy::days7;
    QUuid m_readingRequest = QUuid::createUuid();
    HomePlayback m_homePlayback;
    std::optional<QString> m_pausedFallbackReadingID;
    HeldReading m_held;
    AccountEpoch m_epoch;
    QSet<QString> m_consumingInboxIDs;
    QString m_signInProvider;
    QString m_signInError;
};

} // namespace oravel
