/*
 * Carries a selection between QMimeData and a list of type and byte pairs that can travel over
 * D-Bus. selectionItems() unpacks the data, selectionMimeData() wraps a list in a ByteMimeData,
 * and the streaming operators give each pair its wire form. Both conversions apply
 * selectionByteLimit and count the size in the same way.
 */
#include "app/SelectionItem.h"

#include <QDBusArgument>
#include <QMimeData>
#include <QStringList>

namespace oravel {

namespace {

// The bytes as handed over: QMimeData's own setData would parse a URI list
// into QUrls and lose the schemes as written.
class ByteMimeData final : public QMimeData {
public:
    explicit ByteMimeData(SelectionItems items)
        : m_items(std::move(items))
    {
    }

    [[nodiscard]] QStringList formats() const override
    {
        QStringList types;
        for (const SelectionItem &item : m_items)
            types.append(item.mimeType);
        return types;
    }
    [[nodiscard]] bool hasFormat(const QString &type) const override { return find(type) != nullptr; }

protected:
    [[nodiscard]] QVariant retrieveData(const QString &type, QMetaType) const override
    {
        const SelectionItem *item = find(type);
        // The invalid QVariant marks a missing type, as distinct from a type that is present with
        // no bytes.
        return item ? QVariant(item->data) : QVariant();
    }

private:
    // The first copy of a type counts.
    [[nodiscard]] const SelectionItem *find(const QString &type) const
    {
        for (const SelectionItem &item : m_items) {
            if (item.mimeType == type)
                return &item;
        }
        return nullptr;
    }

    SelectionItems m_items;
};

qsizetype totalSize(const SelectionItems &items)
{
    qsizetype total = 0;
    // The type's name counts too, by its length: "text/plain" with 5 bytes adds 15.
    for (const SelectionItem &item : items)
        total += item.data.size() + item.mimeType.size();
    return total;
}

} // namespace

SelectionItems selectionItems(const QMimeData *data)
{
    SelectionItems items;
    if (!data)
        return items;
    qsizetype total = 0;
    for (const QString &type : data->formats()) {
        SelectionItem item { type, data->data(type) };
        total += item.data.size() + item.mimeType.size();
        // Passing the limit drops the formats already collected and leaves the rest unfetched; a
        // total equal to the limit is accepted.
        if (total > selectionByteLimit)
            return {};
        items.append(std::move(item));
    }
    return items;
}

std::unique_ptr<QMimeData> selectionMimeData(const SelectionItems &items)
{
    if (totalSize(items) > selectionByteLimit)
        return nullptr;
    return std::make_unique<ByteMimeData>(items);
}

QDBusArgument &operator<<(QDBusArgument &argument, const SelectionItem &item)
{
    argument.beginStructure();
    // The order must match the reading operator below; on the bus the structure has the signature
    // (say).
    argument << item.mimeType << item.data;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, SelectionItem &item)
{
    argument.beginStructure();
    argument >> item.mimeType >> item.data;
    argument.endStructure();
    return argument;
}

} // namespace oravel
