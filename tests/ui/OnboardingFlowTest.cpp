/*
 * Checks the onboarding steps at two levels: the flow value, which holds page, scope key,
 * agreement box and change notice, and the controller that drives it against a host. Table rows
 * apply one step to a flow and compare the whole result. The controller tests use a fake host
 * whose scope key can move at chosen moments, to show that an agreement is sent just for the scope
 * it was given under, and what the flow looks like after a refusal.
 */
#include "ui/MacOnboardingFlow.h"
#include "ui/OnboardingController.h"

#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

using namespace oravel;
using namespace Qt::StringLiterals;

namespace {

struct FlowCase {
    const char *name;
    // The four values are, in order, the page counted from 0, the adopted scope key, the ticked
    // box and the scope-changed notice.
    MacOnboardingFlow before;
    std::function<void(MacOnboardingFlow &)> step;
    MacOnboardingFlow after;
};

// gtest finds this by argument-dependent lookup, so it must stay in the same namespace as
// FlowCase; failures then print the row's name and not raw bytes.
void PrintTo(const FlowCase &row, std::ostream *os)
{
    *os << row.name;
}

class MacOnboardingFlowTest : public testing::TestWithParam<FlowCase> { };

TEST_P(MacOnboardingFlowTest, MovesAndAdoptsScopes)
{
    // A copy, because the parameter is const and the step changes the flow in place.
    MacOnboardingFlow flow = GetParam().before;
    GetParam().step(flow);
    EXPECT_EQ(flow, GetParam().after);
}

const QString k1 = u"1111"_s;
const QString k2 = u"2222"_s;

auto goTo(int page)
{
    // Captures by value, since the returned step runs after goTo() has returned.
    return [page](MacOnboardingFlow &flow) { flow.goTo(page); };
}
auto adopt(const QString &key)
{
    return [key](MacOnboardingFlow &flow) { flow.adoptScope(key); };
}

// Moving to another page clears the box, while going to the current page or outside 0 to 2 leaves
// the flow alone. Adopting a different key also clears the box, but raises the notice only if a
// key was held before: from an empty key to k1 there is no notice, from k1 to k2 there is.
INSTANTIATE_TEST_SUITE_P(Rows, MacOnboardingFlowTest,
    testing::Values(FlowCase { "NextPage", { 0, k1, false, false }, goTo(1), { 1, k1, false, false } },
        FlowCase {
            "LeavingTheAgreementClearsTheBox", { 2, k1, true, false }, goTo(1), { 1, k1, false, false } },
        FlowCase { "SamePageKeepsTheBox", { 2, k1, true, false }, goTo(2), { 2, k1, true, false } },
        FlowCase { "BeforeTheFirstPageIgnored", { 0, k1, true, false }, goTo(-1), { 0, k1, true, false } },
        FlowCase { "BeyondTheLastPageIgnored", { 2, k1, true, false }, goTo(3), { 2, k1, true, false } },
        FlowCase { "FirstScopeWithoutNotice", { 0, {}, true, false }, adopt(k1), { 0, k1, false, false } },
        FlowCase { "SameScopeChangesNothing", { 2, k1, true, false }, adopt(k1), { 2, k1, true, false } },
        FlowCase {
            "ChangedScopeClearsTheAgreement", { 2, k1, true, false }, adopt(k2), { 2, k2, false, true } },
        FlowCase { "NoticeStaysAfterwards", { 2, k2, false, true }, adopt(k2), { 2, k2, false, true } }),
    [](const testing::TestParamInfo<FlowCase> &info) { return std::string(info.param.name); });

TEST(MacOnboardingFlow, PrimaryButtonOnTheAgreementNeedsTheBoxAndAScope)
{
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_TRUE((MacOnboardingFlow { 0, {}, false, false }.canContinue()));
    EXPECT_TRUE((MacOnboardingFlow { 1, {}, false, false }.canContinue()));
    EXPECT_FALSE((MacOnboardingFlow { 2, k1, false, false }.canContinue()));
    EXPECT_FALSE((MacOnboardingFlow { 2, {}, true, false }.canContinue()));
    EXPECT_TRUE((MacOnboardingFlow { 2, k1, true, false }.canContinue()));
}

// A central state whose scope key can move and whose acceptance can be refused.
class FakeOnboardingHost final : public OnboardingHost {
public:
    QString key = k1;
    bool accepts = true;
    // Records refused calls as well, so a test can tell an agreement that was held back from one
    // that was sent and turned down.
    QList<std::pair<bool, QString>> completions;
    // Starts as a function that does nothing, because calling an empty std::function would throw.
    std::function<void()> onComplete = [] {};

    QString consentScopeKey() const override { return key; }
    bool completeOnboarding(bool accepted, const QString &scope) override
    {
        completions.append({ accepted, scope });
        // Runs before the key is compared, so a test can move the key in the middle of the call.
        onComplete();
        return accepts && accepted && scope == key;
    }
};

class OnboardingControllerTest : public testing::Test {
protected:
    FakeOnboardingHost host;
    // Built from the host, so it must be declared after it.
    OnboardingController controller { host };

    // The order matters: appear() starts the flow afresh, and skip() changes the page, which
    // clears the box, so the tick has to come last.
    void onTickedAgreementPage()
    {
        controller.appear();
        controller.skip();
        controller.setAgrees(true);
    }
};

TEST_F(OnboardingControllerTest, FirstAppearanceTakesTheScopeWithoutNotice)
{
    controller.appear();
    EXPECT_EQ(controller.flow(), (MacOnboardingFlow { 0, k1, false, false }));
}

TEST_F(OnboardingControllerTest, EveryPresentationStartsAfresh)
{
    onTickedAgreementPage();
    host.key = k2;
    controller.refreshScope();
    // Returns to page 0 and drops the notice that refreshScope() raised, while keeping the new
    // key.
    controller.appear();
    EXPECT_EQ(controller.flow(), (MacOnboardingFlow { 0, k2, false, false }));
}

TEST_F(OnboardingControllerTest, PrimaryButtonWalksThePagesThenCompletes)
{
    controller.appear();
    controller.agreeAndContinue();
    controller.agreeAndContinue();
    EXPECT_EQ(controller.page(), 2);
    controller.agreeAndContinue(); // box clear: nothing
    EXPECT_TRUE(host.completions.isEmpty());
    controller.setAgrees(true);
    controller.agreeAndContinue();
    EXPECT_EQ(host.completions, (QList<std::pair<bool, QString>> { { true, k1 } }));
}

TEST_F(OnboardingControllerTest, BackAndSkipMoveWithoutCompleting)
{
    controller.appear();
    controller.skip();
    EXPECT_EQ(controller.page(), 2);
    controller.back();
    controller.back();
    // Two steps lead from page 2 to page 0; the third must have no effect.
    controller.back();
    EXPECT_EQ(controller.page(), 0);
    EXPECT_TRUE(host.completions.isEmpty());
}

TEST_F(OnboardingControllerTest, ScopeThatMovedUnderTheSheetIsNotSent)
{
    onTickedAgreementPage();
    host.key = k2; // another account, not yet noticed
    // The host's key no longer matches the one in the flow, so nothing is sent. The box stays
    // ticked because the new key has not been adopted yet.
    controller.agreeAndContinue();
    EXPECT_TRUE(host.completions.isEmpty());
    EXPECT_TRUE(controller.agrees());
}

TEST_F(OnboardingControllerTest, NoticedScopeChangeClearsTheBoxAndShowsTheNotice)
{
    onTickedAgreementPage();
    QSignalSpy changed(&controller, &OnboardingController::flowChanged);
    host.key = k2;
    controller.refreshScope();
    EXPECT_EQ(controller.flow(), (MacOnboardingFlow { 2, k2, false, true }));
    EXPECT_FALSE(controller.canContinue());
    EXPECT_EQ(changed.size(), 1);
    controller.refreshScope(); // nothing new
    EXPECT_EQ(changed.size(), 1);
}

TEST_F(OnboardingControllerTest, RefusedCompletionClearsTheBox)
{
    onTickedAgreementPage();
    host.accepts = false;
    // The key is unchanged here, so the refusal clears the box without raising the notice.
    controller.agreeAndContinue();
    EXPECT_EQ(controller.flow(), (MacOnboardingFlow { 2, k1, false, false }));
}

TEST_F(OnboardingControllerTest, CompletionRefusedForAMovedKeyShowsTheNotice)
{
    onTickedAgreementPage();
    // The key still matches when the controller sends the agreement and moves during the call, so
    // the refusal has to end with k2 adopted and the notice raised.
    host.onComplete = [this] { host.key = k2; };
    controller.agreeAndContinue();
    EXPECT_EQ(controller.flow(), (MacOnboardingFlow { 2, k2, false, true }));
}

} // namespace
