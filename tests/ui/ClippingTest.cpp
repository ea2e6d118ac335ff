/*
 * Lays out each view in a window of a set size and walks its item tree for texts that do not fit.
 * The walk carries the visible area down from the window, narrowing it at each clipping item, and
 * returns a description of every text that is cut, so an empty list means success. The fixture
 * picks the colour scheme from the test parameter before a view is made, and cutIn() waits for
 * layout before it measures. The small host classes give the views just enough state to appear.
 */
#include "support/QmlViews.h"
#include "ui/OnboardingController.h"

#include <QQuickItem>
#include <QtQuickTest/quicktest.h>

// Views of a fixed size show every text whole: none is elided, runs past
// the window or is cut by a clipping parent.

namespace oravel {
namespace {

using namespace Qt::StringLiterals;

// The texts below root that are not shown whole, described for the failure.
QStringList cutTexts(QQuickItem *root, const QRectF &window)
{
    QStringList cut;
    // The visible area is passed by value, so narrowing it for one clipping item affects that item
    // and its descendants but not its siblings.
    const std::function<void(QQuickItem *, QRectF)> visit = [&](QQuickItem *item, QRectF visible) {
        // A fully transparent item hides its children as well, so the whole branch is left out.
        if (!item->isVisible() || item->opacity() == 0)
            return;
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (item->clip())
            visible = visible.intersected(box);
        const bool isText = item->inherits("QQuickText") || item->inherits("QQuickTextEdit");
        const QString text = item->property("text").toString();
        if (isText && !text.trimmed().isEmpty()) {
            // Text can be drawn past its item, so the larger size counts: an item 100 wide with
            // content 130 wide is measured as 130.
            const QSizeF drawn(std::max(item->width(), item->property("contentWidth").toReal()),
                std::max(item->height(), item->property("contentHeight").toReal()));
            const QRectF textBox = item->mapRectToScene(QRectF(QPointF(0, 0), drawn));
            // A type without this property gives an invalid value, which reads as not elided.
            const bool elided = item->property("truncated").toBool();
            // Half a pixel of tolerance absorbs rounding in layouts: in a window 720 wide, text
            // ending at 720.4 passes and at 720.6 fails.
            if (elided || !visible.adjusted(-0.5, -0.5, 0.5, 0.5).contains(textBox))
                cut.append(
                    u"\""_s + text.left(40) + u"\" "_s + (elided ? u"elided"_s : u"outside the view"_s));
        }
        for (QQuickItem *child : item->childItems())
            visit(child, visible);
    };
    visit(root, window);
    return cut;
}

class Host final : public OnboardingHost {
public:
    QString consentScopeKey() const override { return scope; }
    bool completeOnboarding(bool, const QString &) override { return false; }
    // Open to change, so that a test can move the consent scope while the controller is in use.
    QString scope = u"5f2c"_s;
};

class ConsentStand : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QString consentScopeKey() const { return u"5f2c"_s; }
    Q_INVOKABLE bool acceptCloudProcessing(const QString &) { return false; }
};

class Clipping : public test::QmlViews, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        // In this setting 1 asks for dark and 2 for light, matching the suite's true and false.
        desktop.applySetting(u"org.freedesktop.appearance"_s, u"color-scheme"_s, GetParam() ? 1u : 2u);
    }
    QStringList cutIn(QQuickItem &item)
    {
        EXPECT_TRUE(QQuickTest::qWaitForPolish(&window)); // layouts settle on the next frame
        return cutTexts(&item, QRectF(QPointF(0, 0), window.size()));
    }
};

TEST_P(Clipping, EveryOnboardingPageFitsItsWindow)
{
    Host host;
    OnboardingController controller(host);
    controller.appear();
    auto view = make("OnboardingView {}", { { u"controller"_s, QVariant::fromValue(&controller) } });
    ASSERT_TRUE(view);
    show(*view, { 720, 610 });
    for (int page = 0; page < 3; ++page) {
        controller.goTo(page);
        // The scope changes only on the last page, from 5f2c to 9a41, so the first two are
        // measured without the notice.
        if (page == 2) {
            host.scope = u"9a41"_s; // the notice shows too
            controller.refreshScope();
        }
        const QStringList cut = cutIn(*view);
        EXPECT_TRUE(cut.isEmpty()) << "page " << page + 1 << ": " << cut.join(u"; "_s).toStdString();
    }
}

TEST_P(Clipping, TheConsentSheetShowsItsWholeText)
{
    ConsentStand state;
    auto root = make("Item { property alias sheet: sheet\n"
                     "  CloudProcessingConsentView { id: sheet; appState: root.state }\n"
                     "  id: root; property var state }",
        { { u"state"_s, QVariant::fromValue(static_cast<QObject *>(&state)) } });
    ASSERT_TRUE(root);
    show(*root, { 760, 520 });
    QObject *sheet = root->property("sheet").value<QObject *>();
    // Called by name because the sheet is known here only as a QObject.
    QMetaObject::invokeMethod(sheet, "open");
    sheet->setProperty("scopeChanged", true);
    QQuickItem *content = sheet->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(content);
    // Starts at the content's parent, so texts placed beside the content item are checked too.
    const QStringList cut = cutIn(*content->parentItem());
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u"; "_s).toStdString();
}

TEST_P(Clipping, ThePlayerBarShowsItsWholeText)
{
    for (const int width : { 760, 420 }) {
        auto bar
            = make("PlayerBarView { hasReading: true; needsCloudRecovery: true; speed: 1.75\n"
                   "  voicePicker.voices: [{id: \"glimra\", displayName: \"Glimra\", provider: \"google\"}]\n"
                   "  voicePicker.fallbackActive: true\n"
                   "  errorMessage: \"Couldn\u2019t reach the voice service. Check your connection and try "
                   "again.\" }");
        ASSERT_TRUE(bar);
        // The height follows from the bar itself at each width, so this test is mainly about texts
        // running out of width.
        show(*bar, { width, int(bar->implicitHeight()) + 4 });
        const QStringList cut = cutIn(*bar);
        EXPECT_TRUE(cut.isEmpty()) << width << " wide: " << cut.join(u"; "_s).toStdString();
        bar->setParentItem(nullptr);
    }
}

// Every test runs once per scheme, with "light" or "dark" at the end of its name.
INSTANTIATE_TEST_SUITE_P(Schemes, Clipping, testing::Values(false, true),
    [](const testing::TestParamInfo<bool> &info) { return info.param ? "dark" : "light"; });

} // namespace
} // namespace oravel

#include "ClippingTest.moc"
