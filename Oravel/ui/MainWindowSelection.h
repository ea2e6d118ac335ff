#pragma once

#include "model/ListeningSession.h"

#include <QList>
#include <QString>
#include <optional>

namespace oravel {

// Which readings the main window shows, recomputed on every change, never
// stored. Reading ids compare as exact strings.

// The reading of the detail column: the player's copy when it holds the
// selected reading (it carries progress and audio the list may lack), else
// the list's; none whenever nothing is selected.
[[nodiscard]] std::optional<ListeningSession> displayedSession(const std::optional<QString> &selectedID,
    const std::optional<ListeningSession> &playerSession, const QList<ListeningSession> &sessions);

// The reading of the player area: the one being started when the list holds
// it, else the player's loaded reading.
[[nodiscard]] std::optional<ListeningSession> startingSession(const std::optional<QString> &startingID,
    const QList<ListeningSession> &sessions, const std::optional<ListeningSession> &playerSession);

} // namespace oravel
