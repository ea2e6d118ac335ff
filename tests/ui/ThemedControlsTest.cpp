/*
 * Loads views and single controls from QML snippets and inspects the live objects rather than
 * pixels. collectStock() walks a view's object tree and isStockControl() judges the controls it
 * meets; the contrast tests read colours from properties, flatten translucent ones with over() and
 * compare them with contrast(). The suite runs once per colour scheme, which SetUp puts in place
 * before a test makes its views, since colours are read from the current theme.
 */
#include "support/QmlViews.h"
#include "ui/OnboardingController.h"

#include <QSet>
#include <cmath>

// The views draw only the themed controls of the UI module: no stock
// control, pop-up or attached tool tip whose colours come from a style's
// palette, and every control's text readable in both schemes.

namespace oravel {
namespace {

using namespace Qt::StringLiterals;

// WCAG relative luminance of an opaque sRGB colour.
double luminance(const QColor &c)
{
    // Undoes the sRGB transfer curve, which is linear near black and a power curve above, because
    // luminance adds up in linear light; the weights below give green the largest share.
    const auto channel
        = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Runs from 1 for equal colours to 21 for black on white, (1 + 0.05) / (0 + 0.05). The order of
// the arguments does not matter, since the lighter one is divided by the darker.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a) + 0.05;
    const double lb = luminance(b) + 0.05;
    return std::max(la, lb) / std::min(la, lb);
}

// Flattens a translucent colour onto an opaque one; the result is opaque, as luminance() requires.
// Black at alpha 0.5 over white gives 1 * (1 - 0.5) = 0.5 in each channel.
QColor over(const QColor &top, const QColor &below)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)),
        float(top.greenF() * a + below.greenF() * (1 - a)), float(top.blueF() * a + below.blueF() * (1 - a)));
}

class ThemedControls : public test::QmlViews, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        desktop.applySetting(u"org.freedesktop.appearance"_s, u"color-scheme"_s, GetParam() ? 1u : 2u);
        ASSERT_EQ(theme.isDark(), GetParam());
    }
};

// A style's control is a QML file named after the template it fills in
// (Button.qml over QQuickButton); the views' own controls are named
// otherwise (ORVButton, or a view such as the consent sheet).
bool isStockControl(const QObject *object)
{
    // Walks from the most derived class to the first QQuick one, keeping the name of the last QML
    // type passed. Button_QMLTYPE_5 over QQuickButton compares Button with Button and is stock;
    // ORVButton_QMLTYPE_7 directly over QQuickButton is not. A control with no QML type in between
    // leaves qmlBase empty and is not counted.
    QString qmlBase;
    for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass()) {
        const QString name = QString::fromLatin1(meta->className());
        if (name.startsWith(u"QQuick"_s))
            return qmlBase == name.mid(6);
        qmlBase = name.left(name.indexOf(u"_QMLTYPE_"_s));
    }
    return false;
}

// Visits an object and what hangs from it, adding a description of each stock find. QObject
// children, visual children and the parts held in properties are followed separately, since one
// tree can hold objects that another lacks; seen keeps an object reached twice from being reported
// twice and ends cycles.
void collectStock(QObject *object, QSet<QObject *> &seen, QStringList &stock)
{
    // Null ends the walk too: reading a property the object does not have yields a null pointer in
    // the loop over parts below.
    if (!object || seen.contains(object))
        return;
    seen.insert(object);
    const bool isControl = object->inherits("QQuickControl") || object->inherits("QQuickPopup");
    // An attached tool tip is a child of the object it is attached to, so its parent names the
    // culprit.
    if (object->inherits("QQuickToolTipAttached"))
        stock.append(
            u"attached tool tip on "_s + QString::fromLatin1(object->parent()->metaObject()->className()));
    else if (isControl && isStockControl(object))
        stock.append(QString::fromLatin1(object->metaObject()->className()) + u" "_s + object->objectName());
    for (QObject *child : object->children())
        collectStock(child, seen, stock);
    if (auto *item = qobject_cast<QQuickItem *>(object)) {
        for (QQuickItem *child : item->childItems())
            collectStock(child, seen, stock);
    }
    for (const char *part : { "contentItem", "background", "popup" })
        collectStock(object->property(part).value<QObject *>(), seen, stock);
    // A menu's entries live in its content model.
    const int count = object->inherits("QQuickMenu") ? object->property("count").toInt() : 0;
    for (int i = 0; i < count; ++i) {
        QQuickItem *entry = nullptr;
        // Called by name, as the menu's C++ class is private to Qt; if the call fails, entry stays
        // null and is skipped.
        QMetaObject::invokeMethod(object, "itemAt", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, i));
        collectStock(entry, seen, stock);
    }
}

class NoScope final : public OnboardingHost {
public:
    QString consentScopeKey() const override { return u"5f2c"_s; }
    bool completeOnboarding(bool, const QString &) override { return false; }
};

class ConsentStand : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QString consentScopeKey() const { return u"5f2c"_s; }
    Q_INVOKABLE bool acceptCloudProcessing(const QString &) { return false; }
};

TEST_P(ThemedControls, TheViewsUseNoStockControl)
{
    NoScope host;
    OnboardingController onboarding(host);
    ConsentStand consent;
    // Set before the views are made, as the snippets refer to these objects by name.
    engine.rootContext()->setContextProperty(u"onboardingController"_s, &onboarding);
    engine.rootContext()->setContextProperty(u"consentState"_s, &consent);
    const QByteArray views[] = {
        "MainWindowView { sidebarShown: true; hasDisplayed: false }",
        "PlayerBarView { needsCloudRecovery: true; showsDownload: true; hasReading: true }",
        "OnboardingView { controller: onboardingController }",
        "Item { CloudProcessingConsentView { appState: consentState } }",
        "AboutView {}",
        "DropZoneView { compact: true; showsVoicePicker: true }",
        "SessionRow { title: \"Notes\"; glyph: \"TextPage\" }",
    };
    for (const QByteArray &qml : views) {
        auto view = make(qml);
        ASSERT_TRUE(view) << qml.constData();
        // New for each view, because a later view may reuse the addresses of one already
        // destroyed.
        QSet<QObject *> seen;
        QStringList stock;
        collectStock(view.get(), seen, stock);
        EXPECT_TRUE(stock.isEmpty()) << qml.constData() << ": " << stock.join(u", "_s).toStdString();
    }
}

// Each row makes one control with id c; fg is its text, bg what lies
// behind it, base what lies behind a translucent bg.
struct ContrastCase {
    const char *name;
    const char *qml;
    const char *fg;
    const char *bg;
    const char *base = "Theme.background";
};

// The fg, bg and base strings are QML expressions evaluated in the scope of the wrapper item, so
// they can use the ids c and m. Plain buttons, the check box and the switch name a theme colour as
// bg, because their text is measured straight against the page or bar; menu items take the menu's
// background as base.
const ContrastCase contrastCases[] = {
    { "button", "ORVButton { id: c; text: \"Not now\" }", "c.contentItem.color", "c.background.color" },
    { "pressed button", "ORVButton { id: c; text: \"Retry\"; down: true }", "c.contentItem.color",
        "c.background.color" },
    { "primary button", "ORVPrimaryButton { id: c; text: \"Agree\" }", "c.contentItem.color",
        "c.background.color" },
    { "plain button", "ORVPlainButton { id: c; text: \"1x\" }", "c.contentItem.color", "Theme.background" },
    { "plain button on a bar", "ORVPlainButton { id: c; text: \"1x\" }", "c.contentItem.color",
        "Theme.surface" },
    { "checkbox", "ORVCheckBox { id: c; text: \"I agree\" }", "c.contentItem.color", "Theme.background" },
    { "menu item", "ORVMenu { id: m; ORVMenuItem { id: c; text: \"Dorin\" } }", "c.contentItem.color",
        "c.background.color", "m.background.color" },
    { "highlighted menu item", "ORVMenu { id: m; ORVMenuItem { id: c; text: \"Dorin\"; highlighted: true } }",
        "c.contentItem.color", "c.background.color", "m.background.color" },
    { "menu check mark", "ORVMenu { id: m; ORVMenuItem { id: c; text: \"Glimra\"; checked: true } }",
        "c.indicator.color", "c.background.color", "m.background.color" },
    { "highlighted menu check mark",
        "ORVMenu { id: m; ORVMenuItem { id: c; text: \"Glimra\"; checked: true; highlighted: true } }",
        "c.indicator.color", "c.background.color", "m.background.color" },
    { "tool tip", "Item { ORVToolTip { id: c; text: \"Playback speed\" } }", "c.contentItem.color",
        "c.background.color" },
    { "text field", "ORVTextField { id: c; text: \"https://api.example\" }", "c.color",
        "c.background.color" },
    { "placeholder", "ORVTextField { id: c }", "c.placeholderTextColor", "c.background.color" },
    { "switch", "ORVSwitch { id: c; text: \"Launch at login\" }", "c.contentItem.color", "Theme.background" },
    { "combo box", "ORVComboBox { id: c; model: [\"System\"] }", "c.contentItem.color",
        "c.background.color" },
    { "menu bar", "ORVMenuBar { id: c; ORVMenu { title: \"Oravel\" } }", "c.itemAt(0).contentItem.color",
        "c.background.color" },
};

TEST_P(ThemedControls, TextMeetsBodyContrast)
{
    for (const ContrastCase &row : contrastCases) {
        // Binds the three expressions to colour properties of a wrapper item, so that QML works
        // them out and C++ reads the results.
        const QByteArray qml = QByteArray("Item { property color fg: ") + row.fg + "\n property color bg: "
            + row.bg + "\n property color base: " + row.base + "\n" + row.qml + " }";
        auto item = make(qml);
        ASSERT_TRUE(item) << row.name;
        const QColor base = item->property("base").value<QColor>();
        // Layers from the bottom up: base on the theme's background, bg on that, then the text on
        // the result, so that luminance() gets opaque colours.
        const QColor bg = over(item->property("bg").value<QColor>(), over(base, theme.background()));
        const QColor fg = over(item->property("fg").value<QColor>(), bg);
        // 4.5 to 1 is the WCAG AA minimum for body text.
        EXPECT_GE(contrast(fg, bg), 4.5)
            << row.name << ": " << fg.name().toStdString() << " on " << bg.name().toStdString();
    }
}

// Every focusable control shows where the keyboard is: a ring in the accent
// while Tab put the focus there, none while a click did.
TEST_P(ThemedControls, KeyboardFocusShowsARing)
{
    const QByteArray controls[] = {
        "ORVButton { text: \"Retry\" }",
        "ORVPlainButton { text: \"1x\" }",
        "ORVPrimaryButton { text: \"Agree\" }",
        "ORVCheckBox { text: \"I agree\" }",
        "ORVSwitch { text: \"Enhance On\" }",
        "ORVSlider { from: 0.75; to: 2.5 }",
        "ORVComboBox { model: [\"System\"] }",
        "SessionRow { title: \"Notes\"; glyph: \"TextPage\" }",
    };
    for (const QByteArray &qml : controls) {
        SCOPED_TRACE(qml.constData());
        auto control = make(qml);
        ASSERT_TRUE(control);
        show(*control, { 300, 80 });
        // Waits for the window to become active, since active focus depends on the window having
        // the keyboard.
        window.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // A row takes the focus on its open button.
        QQuickItem *target
            = qml.startsWith("SessionRow") ? child(control.get(), "session-open") : control.get();
        ASSERT_TRUE(target);
        // Gathers the visible items named focus-ring at or below the target; std::function is
        // there because the inner lambda calls itself.
        const auto rings = [target] {
            QList<QQuickItem *> found;
            const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                if (item->objectName() == QLatin1String("focus-ring") && item->isVisible())
                    found.append(item);
                for (QQuickItem *below : item->childItems())
                    walk(below);
            };
            walk(target);
            return found;
        };
        target->forceActiveFocus(Qt::TabFocusReason);
        const QList<QQuickItem *> shown = rings();
        ASSERT_EQ(shown.size(), 1);
        const QColor ring
            = shown.first()->property("border").value<QObject *>()->property("color").value<QColor>();
        EXPECT_EQ(ring, theme.accent());
        // Focus goes to another item first, so that the mouse reason arrives with a fresh focus
        // change rather than on an item that already has it.
        QQuickItem elsewhere(window.contentItem());
        elsewhere.forceActiveFocus(Qt::OtherFocusReason);
        target->forceActiveFocus(Qt::MouseFocusReason);
        EXPECT_TRUE(rings().isEmpty()) << "a click shows no ring";
        EXPECT_GE(contrast(ring, theme.background()), 2.0);
    }
}

// A disabled switch, on or off, still stands out from the card it sits on
// (3:1, as for any part of a control one must see), instead of fading into it.
TEST_P(ThemedControls, DisabledSwitchStandsOutOnTheCard)
{
    for (const char *qml :
        { "ORVSwitch { checked: false; enabled: false }", "ORVSwitch { checked: true; enabled: false }" }) {
        SCOPED_TRACE(qml);
        auto control = make(qml);
        ASSERT_TRUE(control);
        QQuickItem *track = child(control.get(), "switch-track");
        QQuickItem *knob = child(control.get(), "switch-knob");
        ASSERT_TRUE(track && knob);
        const QColor card = theme.surface();
        const bool on = control->property("checked").toBool();
        // A switched-on track is told by its fill, a switched-off one by its outline.
        const QColor edge = on
            ? track->property("color").value<QColor>()
            : track->property("border").value<QObject *>()->property("color").value<QColor>();
        EXPECT_GE(contrast(over(edge, card), card), 3.0) << "track";
        EXPECT_GE(contrast(knob->property("color").value<QColor>(),
                      over(track->property("color").value<QColor>(), card)),
            3.0)
            << "knob";
        // The contrasts above come from colour properties, which an item-wide opacity would fade
        // on screen without changing them.
        EXPECT_DOUBLE_EQ(control->opacity(), 1.0);
    }
}

// A chosen locked voice keeps its lock beside the check mark.
TEST_P(ThemedControls, CheckedMenuItemShowsItsSymbolToo)
{
    auto entry = make("ORVMenuItem { text: \"Selka\"; checked: true; symbol: \"lock.fill\" }");
    ASSERT_TRUE(entry);
    show(*entry, { 200, 30 });
    EXPECT_TRUE(entry->property("indicator").value<QQuickItem *>()->isVisible());
    QQuickItem *symbol = child(entry.get(), "menu-item-symbol");
    ASSERT_TRUE(symbol);
    EXPECT_TRUE(symbol->isVisible());
    EXPECT_EQ(symbol->property("name").toString(), u"lock.fill"_s);
}

INSTANTIATE_TEST_SUITE_P(Schemes, ThemedControls, testing::Values(false, true),
    [](const testing::TestParamInfo<bool> &info) { return info.param ? "dark" : "light"; });

} // namespace
} // namespace oravel

#include "ThemedControlsTest.moc"
