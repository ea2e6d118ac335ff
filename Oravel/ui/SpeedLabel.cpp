#include "ui/SpeedLabel.h"

#include <cmath>

namespace oravel {

QString SpeedLabel::text(double speed, const QLocale &locale, QChar sign)
{
    const double hundredths = std::round(speed * 100);
    const int digits = std::fmod(hundredths, 100) == 0 ? 0 : std::fmod(hundredths, 10) == 0 ? 1 : 2;
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(hundredths / 100, 'f', digits) + sign;
}

} // namespace oravel
