/*
 * Fills a hidden QMenu through the builder, hands its items to the view as plain maps, and runs
 * them by position.
 */
#include "ui/MenuActionList.h"

#include <QVariantMap>

namespace oravel {

MenuActionList::MenuActionList(std::function<void(QMenu &)> builder, QObject *parent)
    : QObject(parent)
    , m_builder(std::move(builder))
{
}

QVariantList MenuActionList::rebuild()
{
    // Clearing first keeps items from piling up; indexes from an earlier rebuild no longer apply.
    m_menu.clear();
    m_builder(m_menu);
    QVariantList items;
    for (const QAction *action : m_menu.actions()) {
        items.append(QVariantMap { { QStringLiteral("text"), action->text() },
            { QStringLiteral("enabled"), action->isEnabled() },
            { QStringLiteral("separator"), action->isSeparator() } });
    }
    return items;
}

void MenuActionList::trigger(int index)
{
    const QList<QAction *> actions = m_menu.actions();
    // The index comes from the view, so it is checked against the current actions.
    if (index >= 0 && index < actions.size() && actions[index]->isEnabled())
        actions[index]->trigger();
}

} // namespace oravel
