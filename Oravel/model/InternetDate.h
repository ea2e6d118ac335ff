#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

namespace oravel {

// Dates of stored readings: yyyy-MM-ddTHH:mm:ssZ, whole seconds, in UTC.
struct InternetDate {
    // None for an invalid date or one outside the years 0001-9999.
    [[nodiscard]] static std::optional<QString> format(const QDateTime &date);

    // Accepts only yyyy-MM-ddTHH:mm:ss followed by "Z" or "+HH:MM"/"-HH:MM":
    // fractional seconds and a missing zone are refused (QDateTime::fromString
    // takes both).
    [[nodiscard]] static std::optional<QDateTime> parse(QStringView text);
};

} // namespace oravel
