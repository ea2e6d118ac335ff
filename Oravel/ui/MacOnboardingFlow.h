#pragma once

#include <QString>

namespace oravel {

// Where the onboarding is: the page shown, the consent scope its agreement
// applies to and the checkbox. A fresh value for every presentation. Leaving
// a page or taking another scope clears the checkbox, so an agreement is
// always given on the agreement page for the scope it shows.
struct MacOnboardingFlow {
    static constexpr int pageCount = 3;
    static constexpr int agreementPage = pageCount - 1;

    int page = 0;
    QString scope {};
    bool agrees = false;
    bool scopeChanged = false; // a known scope was replaced by another

    // A target outside the pages is ignored.
    void goTo(int target);
    void adoptScope(const QString &key);

    // Whether the primary button is enabled.
    [[nodiscard]] bool canContinue() const;

    friend bool operator==(const MacOnboardingFlow &, const MacOnboardingFlow &) = default;
};

} // namespace oravel
