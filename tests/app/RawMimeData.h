#pragma once

#include <QHash>
#include <QMimeData>
#include <QStringList>

namespace oravel::test {

// Clipboard data offered as bytes, the way the system clipboard hands it
// over (QMimeData's own setData would parse a uri-list into QUrls and lose
// the scheme as written).
class RawMimeData : public QMimeData {
public:
    QHash<QString, QByteArray> entries;

    QStringList formats() const override { return entries.keys(); }
    bool hasFormat(const QString &type) const override { return entries.contains(type); }

protected:
    QVariant retrieveData(const QString &type, QMetaType) const override
    {
        return entries.contains(type) ? QVariant(entries.value(type)) : QVariant();
    }
};

} // namespace oravel::test
