/*
 * Converts between dates and fixed-width UTC text. Parsing checks length and separators first,
 * since the digit reads that follow use fixed positions, then takes the zone from whatever is left
 * after the seconds. Both directions end in UTC, so an offset in the input shifts the clock time
 * and is not kept.
 */
#include "model/InternetDate.h"

#include <QTimeZone>

namespace oravel {
namespace {

// Reads exactly `count` ASCII digits at `pos`.
std::optional<int> digits(QStringView text, qsizetype pos, qsizetype count)
{
    int value = 0;
    for (qsizetype i = pos; i < pos + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool separatorsAt(QStringView text)
{
    return text[4] == u'-' && text[7] == u'-' && text[10] == u'T' && text[13] == u':' && text[16] == u':';
}

// Seconds east of UTC for "Z", "+HH:MM" or "-HH:MM".
std::optional<int> zoneOffset(QStringView zone)
{
    if (zone == u"Z")
        return 0;
    if (zone.size() != 6 || (zone[0] != u'+' && zone[0] != u'-') || zone[3] != u':')
        return std::nullopt;
    const auto hours = digits(zone, 1, 2);
    const auto minutes = digits(zone, 4, 2);
    if (!hours || !minutes || *hours > 23 || *minutes > 59)
        return std::nullopt;
    // "-05:30" gives (5 * 60 + 30) * 60 = 19800, returned as -19800.
    const int seconds = (*hours * 60 + *minutes) * 60;
    return zone[0] == u'-' ? -seconds : seconds;
}

} // namespace

std::optional<QString> InternetDate::format(const QDateTime &date)
{
    if (!date.isValid())
        return std::nullopt;
    // The year is checked after the move to UTC, because the offset can carry a date across a year
    // boundary.
    const QDateTime utc = date.toUTC();
    const int year = utc.date().year();
    if (year < 1 || year > 9999)
        return std::nullopt;
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z';
}

std::optional<QDateTime> InternetDate::parse(QStringView text)
{
    constexpr qsizetype dateTimeLength = 19; // yyyy-MM-ddTHH:mm:ss
    // The length is tested first because separatorsAt indexes up to 16 without a check.
    if (text.size() < dateTimeLength + 1 || !separatorsAt(text))
        return std::nullopt;
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 5, 2);
    const auto day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2);
    const auto minute = digits(text, 14, 2);
    const auto second = digits(text, 17, 2);
    const auto offset = zoneOffset(text.sliced(dateTimeLength));
    if (!year || !month || !day || !hour || !minute || !second || !offset)
        return std::nullopt;
    const QDate date(*year, *month, *day);
    const QTime time(*hour, *minute, *second);
    // Digits alone let 2023-02-30 or 24:00:00 through; QDate and QTime refuse them.
    if (*year < 1 || !date.isValid() || !time.isValid())
        return std::nullopt;
    const QTimeZone zone(*offset);
    // zoneOffset lets "+23:59" through, which is more than QTimeZone supports.
    if (!zone.isValid())
        return std::nullopt;
    return QDateTime(date, time, zone).toUTC();
}

} // namespace oravel
