/*
 * Opens the main window from its QML source over a fake-backed state, finds items in it and tells
 * when a window has stopped changing. open() makes the state if needed, then the controller, then
 * the window, which receives plain pointers to both. Finding an item and looking for loading
 * images are both recursive walks of the visual tree.
 */
#include "MainWindowFixture.h"

#include "ui/UiEngine.h"

#include <QQmlComponent>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <algorithm>

namespace oravel::test {

using namespace Qt::StringLiterals;

MainWindowFixture::MainWindowFixture()
    : theme(desktop)
{
    installUi(engine, theme);
}

MainWindowFixture::~MainWindowFixture()
{
    // The window's bindings point at the controller, so the window goes first.
    window.reset();
    controller.reset();
}

void MainWindowFixture::open(const QVariantMap &extra)
{
    // A test may have made the state already, to prepare it before the window opens.
    if (!state)
        makeState();
    controller = std::make_unique<MainWindowController>(*state, theme);
    QQmlComponent component(
        &engine, QUrl::fromLocalFile(QStringLiteral(ORAVEL_TEST_DATA "/../../Oravel/ui/qml/Main.qml")));
    QVariantMap properties { { u"appState"_s, QVariant::fromValue(state.get()) },
        { u"player"_s, QVariant::fromValue(&state->player()) },
        { u"auth"_s, QVariant::fromValue(&state->auth()) },
        { u"controller"_s, QVariant::fromValue(controller.get()) } };
    // Inserted last, so a test's value replaces a default of the same name.
    properties.insert(extra);
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    ASSERT_TRUE(object) << component.errorString().toStdString();
    window.reset(qobject_cast<QQuickWindow *>(object.release()));
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    startAndWait();
    settle();
}

namespace {

bool loadsAnImage(const QQuickItem *item)
{
    constexpr int loading = 2; // Image.Loading
    if (item->inherits("QQuickImageBase") && item->property("status").toInt() == loading)
        return true;
    const QList<QQuickItem *> children = item->childItems();
    return std::ranges::any_of(children, [](const QQuickItem *child) { return loadsAnImage(child); });
}

} // namespace

bool MainWindowFixture::isSettled(const QQuickWindow &shown)
{
    if (shown.contentItem()->size() != QSizeF(shown.size()))
        return false; // a resize is still on its way to the scene
    if (const QVariant wanted = shown.property("contentSize"); wanted.isValid()) {
        // For content of 340 by 200 and a margin of 20, the window must be 380 by 240.
        const int margin = shown.property("shadowMargin").toInt();
        if (shown.size() != wanted.toSizeF().toSize() + QSize(2 * margin, 2 * margin))
            return false;
    }
    return !QQuickTest::qIsPolishScheduled(&shown) && !loadsAnImage(shown.contentItem());
}

QQuickItem *MainWindowFixture::item(const char *name, QQuickItem *root) const
{
    // Depth first, checking a child before its subtree; root itself is not matched.
    for (QQuickItem *child : (root ? root : window->contentItem())->childItems()) {
        if (child->objectName() == QLatin1String(name) && child->isVisible())
            return child;
        if (QQuickItem *found = item(name, child))
            return found;
    }
    return nullptr;
}

} // namespace oravel::test
