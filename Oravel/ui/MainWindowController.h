/*
 * Puts the central state and the player behind one QObject that views bind to and call into. Views
 * read through property getters, most of which share the single changed() signal, and act through
 * the invokable methods. Three interfaces are implemented privately, so playback requests, dropped
 * readings and onboarding consent arrive at this same object without being part of its public
 * face. The readings in m_displayed and m_starting are stored copies that several getters answer
 * from.
 */
#pragma once

#include "ui/OnboardingController.h"
#include "ui/ReadingDrop.h"
#include "ui/ReadingDropHandler.h"
#include "ui/RecentReadingsModel.h"
#include "ui/SettingsViewModel.h"
#include "ui/TranscriptController.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace oravel {

class AppState;
class PlaybackEngine;
class Theme;

// What the main window shows, worked out from the central state and the
// player whenever one of them publishes a change, and the window's actions
// on them. It keeps no state of its own beyond the models the views need.
class MainWindowController : public QObject,
                             private TranscriptPlayback,
                             private ReadingIntake,
                             private OnboardingHost {
    Q_OBJECT
    Q_PROPERTY(RecentReadingsModel *recent READ recent CONSTANT)
    Q_PROPERTY(TranscriptController *transcript READ transcript CONSTANT)
    Q_PROPERTY(ReadingDropHandler *dropHandler READ dropHandler CONSTANT)
    Q_PROPERTY(OnboardingController *onboarding READ onboarding CONSTANT)
    Q_PROPERTY(SettingsViewModel *settings READ settings CONSTANT)
    Q_PROPERTY(QVariantList voices READ voices CONSTANT)
    Q_PROPERTY(bool hasDisplayed READ hasDisplayed NOTIFY changed)
    Q_PROPERTY(QString displayedTitle READ displayedTitle NOTIFY changed)
    Q_PROPERTY(QStringList displayedNotices READ displayedNotices NOTIFY changed)
    Q_PROPERTY(bool hasStarting READ hasStarting NOTIFY changed)
    Q_PROPERTY(QStringList startingNotices READ startingNotices NOTIFY changed)
    Q_PROPERTY(bool downloadAvailable READ downloadAvailable NOTIFY changed)
    Q_PROPERTY(bool downloadHasAudio READ downloadHasAudio NOTIFY changed)
    Q_PROPERTY(bool startingIsPlayerReading READ startingIsPlayerReading NOTIFY changed)
    Q_PROPERTY(bool startingPlaying READ startingPlaying NOTIFY changed)
    Q_PROPERTY(bool startingBusy READ startingBusy NOTIFY changed)
    Q_PROPERTY(bool needsCloudRecovery READ needsCloudRecovery NOTIFY changed)
    Q_PROPERTY(bool playerHoldsReading READ playerHoldsReading NOTIFY changed)
    Q_PROPERTY(bool playerReadingPlaying READ playerReadingPlaying NOTIFY changed)
    Q_PROPERTY(bool playerReadingBusy READ playerReadingBusy NOTIFY changed)
    Q_PROPERTY(bool importActive READ importActive NOTIFY changed)
    Q_PROPERTY(QString importKind READ importKind NOTIFY changed)

public:
    // The state is kept by reference and has to outlive the controller. No player is passed in, so
    // m_player has to be bound from what the constructor can reach.
    MainWindowController(AppState &state, const Theme &theme, QObject *parent = nullptr);

    // This getter and the four after it point at member objects, so the controller keeps ownership
    // and callers must not delete them. The addresses stay the same for its whole life, which lets
    // the properties be CONSTANT and go without a notify signal.
    [[nodiscard]] RecentReadingsModel *recent() { return &m_recent; }
    [[nodiscard]] TranscriptController *transcript() { return &m_transcript; }
    [[nodiscard]] ReadingDropHandler *dropHandler() { return &m_dropHandler; }
    [[nodiscard]] OnboardingController *onboarding() { return &m_onboarding; }
    [[nodiscard]] SettingsViewModel *settings() { return &m_settings; }
    // The property is CONSTANT, so bindings do not read the list again after changed().
    [[nodiscard]] static QVariantList voices();

    // The reading of the detail column and of the player area.
    [[nodiscard]] const std::optional<ListeningSession> &displayed() const { return m_displayed; }
    [[nodiscard]] const std::optional<ListeningSession> &starting() const { return m_starting; }

    // Answers from the stored copy, so m_displayed has to be assigned before changed() is emitted,
    // or the views read the old value again.
    [[nodiscard]] bool hasDisplayed() const { return m_displayed.has_value(); }
    [[nodiscard]] QString displayedTitle() const;
    [[nodiscard]] QStringList displayedNotices() const;
    [[nodiscard]] bool hasStarting() const { return m_starting.has_value(); }
    // The player area's notices, only when its reading is not the displayed one.
    [[nodiscard]] QStringList startingNotices() const;
    // Asks for the target on each read instead of caching a flag, so the answer cannot drift from
    // what downloadTarget() returns.
    [[nodiscard]] bool downloadAvailable() const { return downloadTarget().has_value(); }
    [[nodiscard]] bool downloadHasAudio() const;
    [[nodiscard]] bool startingIsPlayerReading() const;
    [[nodiscard]] bool startingPlaying() const;
    [[nodiscard]] bool startingBusy() const;
    [[nodiscard]] bool needsCloudRecovery() const;
    // The tray popover's player bar follows the player's own reading.
    [[nodiscard]] bool playerHoldsReading() const;
    [[nodiscard]] bool playerReadingPlaying() const;
    [[nodiscard]] bool playerReadingBusy() const;
    [[nodiscard]] bool importActive() const;
    [[nodiscard]] QString importKind() const;

    // The window's actions.
    Q_INVOKABLE void goHome();
    Q_INVOKABLE void openSession(const QString &id);
    Q_INVOKABLE void togglePlayback(const QString &id);
    Q_INVOKABLE void toggleStartingPlayback();
    Q_INVOKABLE void togglePlayerPlayback();
    Q_INVOKABLE void download(const QString &id);
    Q_INVOKABLE void downloadShown();
    Q_INVOKABLE void remove(const QString &id);
    Q_INVOKABLE void onboardingDismissed();

Q_SIGNALS:
    // The one notify signal of the properties that are not CONSTANT: a single emission makes the
    // views read each bound one again.
    void changed();

private:
    // TranscriptPlayback
    [[nodiscard]] std::optional<QString> loadedReadingID() const override;
    [[nodiscard]] qint64 currentSentenceIndex() const override;
    [[nodiscard]] bool isPlaying() const override;
    void seek(qint64 sentenceIndex) override;
    void play() override;
    void playReading(const ListeningSession &session, qint64 startSentenceIndex) override;
    // ReadingIntake
    void openFile(const QUrl &url) override;
    // A drop for which handleReadingDrop returns true reaches exactly one of openFile, openLink,
    // startReading and setStatusMessage.
    void openLink(const QUrl &url) override;
    void startReading(const QString &text, const QString &sourceDescription) override;
    void setStatusMessage(const QString &message) override;
    // OnboardingHost
    [[nodiscard]] QString consentScopeKey() const override;
    // OnboardingController::agreeAndContinue acts on the result: false clears the agreement box
    // and adopts the current scope again.
    bool completeOnboarding(bool accepted, const QString &scope) override;

    void connectState();
    void sessionsChanged();
    void refresh();
    [[nodiscard]] std::optional<ListeningSession> listed(const QString &id) const;
    // Returns a reference, so it has to name an optional that outlives the call, never a local
    // one.
    [[nodiscard]] const std::optional<ListeningSession> &downloadTarget() const;
    // Takes the optional itself, so the empty case is settled in here and not by each caller.
    [[nodiscard]] bool playing(const std::optional<ListeningSession> &reading) const;
    [[nodiscard]] bool busy(const std::optional<ListeningSession> &reading) const;

    // Members are initialised in the order they are declared, so the state comes first and those
    // below may be built from it.
    AppState &m_state;
    PlaybackEngine &m_player;
    RecentReadingsModel m_recent;
    TranscriptController m_transcript;
    ReadingDropHandler m_dropHandler;
    // Keeps a reference to its host. The interface bases are constructed before any member, so
    // this object can already be handed over as that host.
    OnboardingController m_onboarding;
    SettingsViewModel m_settings;
    std::optional<ListeningSession> m_displayed;
    std::optional<ListeningSession> m_starting;
};

} // namespace oravel
