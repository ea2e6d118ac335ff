#include "ui/MacOnboardingFlow.h"

namespace oravel {

void MacOnboardingFlow::goTo(int target)
{
    if (target < 0 || target >= pageCount)
        return;
    if (target != page)
        agrees = false;
    page = target;
}

void MacOnboardingFlow::adoptScope(const QString &key)
{
    if (key == scope)
        return;
    scopeChanged = !scope.isEmpty();
    scope = key;
    agrees = false;
}

bool MacOnboardingFlow::canContinue() const
{
    return page != agreementPage || (agrees && !scope.isEmpty());
}

} // namespace oravel
