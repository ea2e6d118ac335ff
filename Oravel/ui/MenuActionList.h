#pragma once

#include <QMenu>
#include <QObject>
#include <QVariantList>
#include <functional>

namespace oravel {

// A menu's items for a QML menu: the builder that fills the tray menu fills a
// hidden QMenu here, so the window's menu shows and runs the same actions.
class MenuActionList : public QObject {
    Q_OBJECT

public:
    explicit MenuActionList(std::function<void(QMenu &)> builder, QObject *parent = nullptr);

    // Builds the items anew; each is {text, enabled, separator}.
    Q_INVOKABLE QVariantList rebuild();
    // Runs the item at the index of the last rebuild.
    Q_INVOKABLE void trigger(int index);

private:
    std::function<void(QMenu &)> m_builder;
    QMenu m_menu;
};

} // namespace oravel
