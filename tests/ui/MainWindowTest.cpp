/*
 * Loads the program's root QML window from the source tree and checks a first launch: home content
 * shows, and the sidebar stays hidden until its toggle is clicked. Items are found by object name,
 * so renaming one in the QML breaks the lookups here.
 */
#include "QmlViews.h"

#include <QQuickWindow>

namespace oravel {
namespace {

using MainWindowTest = test::QmlViews;

QQuickItem *descendant(QObject *root, const char *name)
{
    return root->findChild<QQuickItem *>(QLatin1String(name));
}

// The window the program opens, from its source.
std::unique_ptr<QQuickWindow> mainWindow(QQmlEngine &engine)
{
    QQmlComponent component(&engine, QUrl::fromLocalFile(QStringLiteral(ORAVEL_TEST_DATA "/../../Oravel/ui/qml/Main.qml")));
    std::unique_ptr<QObject> object(component.create());
    // A QML load error leaves the object null, and the component's error string then says why.
    EXPECT_TRUE(object) << component.errorString().toStdString();
    return std::unique_ptr<QQuickWindow>(qobject_cast<QQuickWindow *>(object.release()));
}

TEST_F(MainWindowTest, FirstLaunchShowsHomeWithTheSidebarHiddenAndTheToggleShowsIt)
{
    auto window = mainWindow(engine);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->objectName(), QStringLiteral("main"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QQuickItem *sidebar = descendant(window.get(), "sidebar");
    ASSERT_TRUE(sidebar);
    EXPECT_FALSE(sidebar->isVisible());
    EXPECT_TRUE(descendant(window.get(), "home-content")->isVisible());
    EXPECT_FALSE(descendant(window.get(), "toolbar-download")->isVisible());

    QQuickItem *toggle = descendant(window.get(), "sidebar-toggle");
    // The click is sent to the window, so the toggle's centre is first mapped from item to scene
    // coordinates.
    QTest::mouseClick(window.get(), Qt::LeftButton, {},
                      toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2)).toPoint());
    EXPECT_TRUE(sidebar->isVisible());
    EXPECT_TRUE(descendant(window.get(), "recent-empty")->isVisible());
    EXPECT_TRUE(descendant(window.get(), "persistent-drop-zone"));
    EXPECT_TRUE(descendant(window.get(), "independent-player"));
}

} // namespace
} // namespace oravel
