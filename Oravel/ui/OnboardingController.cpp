/*
 * Each step edits a copy of the flow and passes it to update(), which stores it and signals the
 * view only on a real change.
 */
#include "ui/OnboardingController.h"

namespace oravel {

OnboardingController::OnboardingController(OnboardingHost &host, QObject *parent)
    : QObject(parent)
    , m_host(host)
{
}

void OnboardingController::setAgrees(bool agrees)
{
    MacOnboardingFlow flow = m_flow;
    flow.agrees = agrees;
    update(flow);
}

void OnboardingController::appear()
{
    // Starts from a new flow, so page and agreement of an earlier showing are dropped.
    MacOnboardingFlow flow;
    flow.adoptScope(m_host.consentScopeKey());
    flow.agrees = false;
    update(flow);
}

void OnboardingController::goTo(int page)
{
    MacOnboardingFlow flow = m_flow;
    flow.goTo(page);
    update(flow);
}

void OnboardingController::agreeAndContinue()
{
    if (m_flow.page != MacOnboardingFlow::agreementPage) {
        goTo(m_flow.page + 1);
        return;
    }
    // The scope is compared once more so that an agreement given for one scope is not stored for
    // another.
    if (!m_flow.canContinue() || m_flow.scope != m_host.consentScopeKey())
        return;
    if (m_host.completeOnboarding(m_flow.agrees, m_flow.scope))
        return;
    // The consent was not stored, so the user has to agree again, under the scope current now.
    MacOnboardingFlow flow = m_flow;
    flow.agrees = false;
    flow.adoptScope(m_host.consentScopeKey());
    update(flow);
}

void OnboardingController::refreshScope()
{
    MacOnboardingFlow flow = m_flow;
    flow.adoptScope(m_host.consentScopeKey());
    update(flow);
}

void OnboardingController::update(MacOnboardingFlow flow)
{
    if (flow == m_flow)
        return;
    m_flow = std::move(flow);
    Q_EMIT flowChanged();
}

} // namespace oravel
