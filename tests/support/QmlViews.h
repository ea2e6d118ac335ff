#pragma once

#include "ui/DesktopAppearance.h"
#include "ui/Theme.h"
#include "ui/UiEngine.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace oravel::test {

// An engine with the views installed, making items from inline QML.
class QmlViews : public testing::Test {
protected:
    QmlViews()
        : theme(desktop)
    {
        installUi(engine, theme);
    }

    std::unique_ptr<QQuickItem> make(const QByteArray &qml, QVariantMap properties = {})
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Oravel.Ui\n" + qml, QUrl(QStringLiteral("qrc:/test.qml")));
        if (!component.isReady()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
        EXPECT_TRUE(object) << component.errorString().toStdString();
        return std::unique_ptr<QQuickItem>(qobject_cast<QQuickItem *>(object.release()));
    }

    // An item below `root` by objectName, through the visual tree, where
    // repeated delegates live.
    static QQuickItem *child(QQuickItem *root, const char *name)
    {
        for (QQuickItem *item : root->childItems()) {
            if (item->objectName() == QLatin1String(name))
                return item;
            if (QQuickItem *found = child(item, name))
                return found;
        }
        return nullptr;
    }

    // Puts the item on screen in a window of the given size.
    void show(QQuickItem &item, QSize size = { 800, 600 })
    {
        window.resize(size);
        item.setParentItem(window.contentItem());
        item.setSize(QSizeF(size));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void click(QQuickItem &item, QPointF at = { -1, -1 })
    {
        const QPointF local = at.x() < 0 ? QPointF(item.width() / 2, item.height() / 2) : at;
        QTest::mouseClick(&window, Qt::LeftButton, {}, item.mapToScene(local).toPoint());
    }

    DesktopAppearance desktop;
    Theme theme;
    QQmlEngine engine;
    QQuickWindow window;
};

} // namespace oravel::test
