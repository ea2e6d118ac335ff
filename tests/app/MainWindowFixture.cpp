#include "MainWindowFixture.h"

#include "ui/UiEngine.h"

#include <QQmlComponent>
#include <QTest>

namespace oravel::test {

using namespace Qt::StringLiterals;

MainWindowFixture::MainWindowFixture()
    : theme(desktop)
{
    installUi(engine, theme);
}

MainWindowFixture::~MainWindowFixture()
{
    window.reset();
    controller.reset();
}

void MainWindowFixture::open(const QVariantMap &extra)
{
    if (!state)
        makeState();
    controller = std::make_unique<MainWindowController>(*state, theme);
    QQmlComponent component(
        &engine, QUrl::fromLocalFile(QStringLiteral(ORAVEL_TEST_DATA "/../../Oravel/ui/qml/Main.qml")));
    QVariantMap properties { { u"appState"_s, QVariant::fromValue(state.get()) },
        { u"player"_s, QVariant::fromValue(&state->player()) },
        { u"auth"_s, QVariant::fromValue(&state->auth()) },
        { u"controller"_s, QVariant::fromValue(controller.get()) } };
    properties.insert(extra);
    std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
    ASSERT_TRUE(object) << component.errorString().toStdString();
    window.reset(qobject_cast<QQuickWindow *>(object.release()));
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    startAndWait();
    settle();
}

QQuickItem *MainWindowFixture::item(const char *name, QQuickItem *root) const
{
    for (QQuickItem *child : (root ? root : window->contentItem())->childItems()) {
        if (child->objectName() == QLatin1String(name) && child->isVisible())
            return child;
        if (QQuickItem *found = item(name, child))
            return found;
    }
    return nullptr;
}

} // namespace oravel::test
