#pragma once

#include <QString>
#include <QStringView>

// Rewrites slot text into words the system voice reads well: pause markers,
// dates, money, times, percentages, ordinals, decimals, integers and a
// dozen abbreviations. English only; no state.
namespace oravel::SpokenFormNormalizer {

[[nodiscard]] QString normalize(const QString &text);

[[nodiscard]] QString numberWords(qint64 n);
[[nodiscard]] QString yearWords(qint64 year);
[[nodiscard]] QString ordinalWords(qint64 n);
[[nodiscard]] QString decimalWords(QStringView integerText, QStringView fractionText);
[[nodiscard]] QString meridiemLetters(QStringView meridiem);

} // namespace oravel::SpokenFormNormalizer
