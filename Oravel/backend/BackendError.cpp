/*
 * Turns an error kind into a fixed sentence for the user; only http adds a detail, its status, so
 * 503 reads "Server error (503). Please try again." The stored reply body stays out of the text.
 */
#include "backend/BackendError.h"

namespace oravel {

QString BackendError::errorDescription() const
{
    switch (kind) {
    case Kind::http:
        return u"Server error (" + QString::number(status) + u"). Please try again.";
    case Kind::synthesisUnavailable:
        return QStringLiteral("Audio could not be completed.");
    case Kind::accountRequired:
        return QStringLiteral("Please sign in to continue.");
    case Kind::studioVoiceRequiresAccount:
        return QStringLiteral("This voice needs a free account.");
    case Kind::voiceUnavailable:
        return QStringLiteral("That voice isn't available yet.");
    case Kind::cloudProcessingChoiceRequired:
        return QStringLiteral("Review and accept the cloud processing terms to continue.");
    case Kind::cloudProcessingUnavailable:
        return QStringLiteral(
            "Cloud reading is unavailable right now. Your reading is saved. Please try again.");
    case Kind::badResponse:
        return QStringLiteral("Unexpected response from the server.");
    }
    // Reached only when kind holds a value outside the enumeration; the result is then a null
    // string.
    return {};
}

} // namespace oravel
