#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace oravel {

// The record of one inbox item, stored as "item.json" in the item's folder.
struct SharedInboxItem {
    QString id;
    // "text", "url" or "file"; informative only.
    QString kind;
    // The shared text or link as received; absent for files.
    std::optional<QString> text;
    // The copied file's name inside the item folder; files only.
    std::optional<QString> fileName;
    QDateTime createdAt;

    // Compact JSON with the keys in the order id, kind, text, fileName,
    // createdAt; absent values are left out; createdAt in seconds since
    // 2001-01-01 00:00:00 UTC, with fraction.
    [[nodiscard]] QByteArray toJson() const;
    // Nothing without id, kind or createdAt, or with a value of the wrong
    // type; unknown keys are ignored.
    [[nodiscard]] static std::optional<SharedInboxItem> fromJson(const QByteArray &json);

    friend bool operator==(const SharedInboxItem &, const SharedInboxItem &) = default;
};

} // namespace oravel
