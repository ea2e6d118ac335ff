#include "platform/audio/AudioEngineError.h"

namespace oravel {

QString errorDescription(AudioEngineError error)
{
    switch (error) {
    case AudioEngineError::noOutputDevice:
        return QStringLiteral("No sound output is available.");
    case AudioEngineError::outputFailed:
        return QStringLiteral("The sound output could not be started.");
    }
    return {};
}

} // namespace oravel
