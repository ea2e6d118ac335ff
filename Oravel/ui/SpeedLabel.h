#pragma once

#include <QLocale>
#include <QObject>
#include <QString>

namespace oravel {

// The player bar's speed text: the number in the user's locale with up to
// two fraction digits and a lower-case "x" ("1x", "0.75x", "1,5x"); Settings
// writes a multiplication sign in its place ("1.25×").
class SpeedLabel : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    [[nodiscard]] static QString text(double speed, const QLocale &locale, QChar sign = QLatin1Char('x'));
    // In the current default locale.
    Q_INVOKABLE [[nodiscard]] QString label(double speed) const { return text(speed, QLocale()); }
};

} // namespace oravel
