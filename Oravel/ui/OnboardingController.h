#pragma once

#include "ui/MacOnboardingFlow.h"

#include <QObject>
#include <QString>

namespace oravel {

// What the onboarding needs of the central state.
class OnboardingHost {
public:
    virtual ~OnboardingHost() = default;
    // The current consent scope key; changes with the backend address or the account.
    [[nodiscard]] virtual QString consentScopeKey() const = 0;
    // True when the consent for `scope` is stored and the onboarding marked done.
    virtual bool completeOnboarding(bool accepted, const QString &scope) = 0;
};

// The onboarding sheet's state for the view: one MacOnboardingFlow per
// presentation, and the agreement handed to the central state.
class OnboardingController : public QObject {
    Q_OBJECT
    Q_PROPERTY(int page READ page NOTIFY flowChanged)
    Q_PROPERTY(bool agrees READ agrees WRITE setAgrees NOTIFY flowChanged)
    Q_PROPERTY(bool scopeChanged READ scopeChanged NOTIFY flowChanged)
    Q_PROPERTY(bool canContinue READ canContinue NOTIFY flowChanged)
    Q_PROPERTY(int pageCount READ pageCount CONSTANT)

public:
    explicit OnboardingController(OnboardingHost &host, QObject *parent = nullptr);

    [[nodiscard]] const MacOnboardingFlow &flow() const { return m_flow; }
    [[nodiscard]] int page() const { return m_flow.page; }
    [[nodiscard]] bool agrees() const { return m_flow.agrees; }
    [[nodiscard]] bool scopeChanged() const { return m_flow.scopeChanged; }
    [[nodiscard]] bool canContinue() const { return m_flow.canContinue(); }
    [[nodiscard]] static int pageCount() { return MacOnboardingFlow::pageCount; }
    void setAgrees(bool agrees);

    // The sheet came on screen: a fresh flow for the current scope, box clear.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void goTo(int page);
    Q_INVOKABLE void skip() { goTo(MacOnboardingFlow::agreementPage); }
    Q_INVOKABLE void back() { goTo(m_flow.page - 1); }
    // The primary button: the next page, or the agreement on the last one.
    Q_INVOKABLE void agreeAndContinue();

public Q_SLOTS:
    // The scope key or the credentials may have changed.
    void refreshScope();

Q_SIGNALS:
    void flowChanged();

private:
    void update(MacOnboardingFlow flow);

    OnboardingHost &m_host;
    MacOnboardingFlow m_flow;
};

} // namespace oravel
