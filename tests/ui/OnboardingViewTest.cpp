/*
 * Drives the onboarding view with real clicks and key presses and checks that it and the
 * controller stay in step. The fixture joins a real controller to a small counting host, makes the
 * view with that controller as a property, and shows it in the test window. Tests then act on
 * either side, through the items or through the controller, and look at the other. A last test
 * checks the size and version text of the about view.
 */
#include "support/QmlViews.h"
#include "ui/OnboardingController.h"

namespace oravel {
namespace {

using namespace Qt::StringLiterals;

class FixedScopeHost final : public OnboardingHost {
public:
    QString key = u"scope-1"_s;
    int completions = 0;

    QString consentScopeKey() const override { return key; }
    bool completeOnboarding(bool accepted, const QString &scope) override
    {
        // Counts calls whether or not they are accepted, so a count of 0 proves that the view sent
        // nothing.
        ++completions;
        return accepted && scope == key;
    }
};

class OnboardingViewTest : public test::QmlViews {
protected:
    FixedScopeHost host;
    OnboardingController controller { host };
    // Declared last so that it is destroyed first, while the controller it refers to still exists.
    std::unique_ptr<QQuickItem> view;

    void SetUp() override
    {
        // Adopts the host's scope key before the view exists; without a key the agreement page
        // could not be completed even with the box ticked.
        controller.appear();
        view = make("OnboardingView {}", { { u"controller"_s, QVariant::fromValue(&controller) } });
        ASSERT_TRUE(view);
        show(*view, { 720, 610 });
    }
    QQuickItem *item(const char *name) { return child(view.get(), name); }
};

TEST_F(OnboardingViewTest, SkipShowsTheAgreementWithTheStepCount)
{
    EXPECT_TRUE(item("onboarding-skip")->isVisible());
    EXPECT_FALSE(item("onboarding-step-count")->isVisible());
    EXPECT_FALSE(item("onboarding-back")->isVisible());
    click(*item("onboarding-skip"));
    EXPECT_EQ(controller.page(), 2);
    EXPECT_FALSE(item("onboarding-skip")->isVisible());
    EXPECT_TRUE(item("onboarding-step-count")->isVisible());
    EXPECT_EQ(item("onboarding-continue")->property("text").toString(), u"Agree and continue"_s);
    EXPECT_FALSE(item("onboarding-continue")->isEnabled());
}

TEST_F(OnboardingViewTest, TickingTheBoxEnablesAgreeAndContinue)
{
    controller.skip();
    QQuickItem *box = item("onboarding-agreement");
    ASSERT_TRUE(box);
    click(*box, { 8, box->height() / 2 });
    EXPECT_TRUE(controller.agrees());
    ASSERT_TRUE(item("onboarding-continue")->isEnabled());
    click(*item("onboarding-continue"));
    EXPECT_EQ(host.completions, 1);
}

TEST_F(OnboardingViewTest, StepDotsMoveBetweenPagesAndReturnAdvances)
{
    // Step names count from 1 and pages from 0, so the second dot leads to page 1, whose eyebrow
    // reads "02".
    click(*item("onboarding-step-2"));
    EXPECT_EQ(controller.page(), 1);
    EXPECT_EQ(item("onboarding-eyebrow")->property("text").toString(), u"02 / MADE FOR THE EAR"_s);
    // Key events go to the item with active focus, so the view needs it before Return can act as
    // the primary button.
    view->forceActiveFocus();
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(controller.page(), 2);
    QTest::keyClick(&window, Qt::Key_Return); // box clear: nothing
    EXPECT_EQ(host.completions, 0);
}

TEST_F(OnboardingViewTest, ScopeChangeShowsTheNotice)
{
    controller.skip();
    EXPECT_FALSE(item("onboarding-scope-changed")->isVisible());
    host.key = u"scope-2"_s;
    // The host does not announce a changed key; the controller has to be told to read it again.
    controller.refreshScope();
    EXPECT_TRUE(item("onboarding-scope-changed")->isVisible());
}

using AboutViewTest = test::QmlViews;

TEST_F(AboutViewTest, IsFourHundredWideAndAsTallAsItsContent)
{
    auto about = make("AboutView {}");
    ASSERT_TRUE(about);
    EXPECT_EQ(about->implicitWidth(), 400);
    EXPECT_GT(about->implicitHeight(), 150);
    // Compares just the eight characters of "Version ", so the test holds for whatever number
    // follows.
    EXPECT_EQ(child(about.get(), "about-version")->property("text").toString().left(8), u"Version "_s);
    EXPECT_EQ(child(about.get(), "brand-wordmark")->property("Accessible.name"), QVariant());
}

} // namespace
} // namespace oravel
