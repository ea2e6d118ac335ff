#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <memory>

class QDBusArgument;
class QMimeData;

namespace oravel {

// One format of a selection handed over D-Bus: its MIME type and bytes.
struct SelectionItem {
    QString mimeType;
    QByteArray data;

    friend bool operator==(const SelectionItem &, const SelectionItem &) = default;
};

using SelectionItems = QList<SelectionItem>;

// A selection larger than this is refused as a whole.
inline constexpr qsizetype selectionByteLimit = 26'214'400;

// Every format of the data, in its order; empty when the data is missing or
// larger than the limit.
[[nodiscard]] SelectionItems selectionItems(const QMimeData *data);
// Nothing when the items together are larger than the limit.
[[nodiscard]] std::unique_ptr<QMimeData> selectionMimeData(const SelectionItems &items);

QDBusArgument &operator<<(QDBusArgument &argument, const SelectionItem &item);
const QDBusArgument &operator>>(const QDBusArgument &argument, SelectionItem &item);

} // namespace oravel

Q_DECLARE_METATYPE(oravel::SelectionItem)
