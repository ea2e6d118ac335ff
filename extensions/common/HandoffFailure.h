#pragma once

#include <QString>

namespace oravel {

// What a companion tells the user when an item could not be handed over.
[[nodiscard]] inline QString handoffFailureSentence()
{
    return QStringLiteral(
        "This item couldn’t be sent to Oravel. Try sharing it again or open it in the app.");
}

} // namespace oravel
