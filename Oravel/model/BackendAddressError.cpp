/*
 * Maps each reason for refusing a backend address to its sentence; a value outside the enumeration
 * yields an empty string.
 */
#include "model/BackendAddressError.h"

namespace oravel {

QString errorDescription(BackendAddressError error)
{
    switch (error) {
    case BackendAddressError::notAnAddress:
        return QStringLiteral("Enter a full web address, such as https://api.oravel.app.");
    case BackendAddressError::notSecure:
        return QStringLiteral(
            "Use an https address. Plain http is allowed only for this computer (localhost).");
    }
    return {};
}

} // namespace oravel
