/*
 * Picks the readings to show by looking ids up in the list and weighing the result against the
 * player's copy; it returns copies and keeps nothing.
 */
#include "ui/MainWindowSelection.h"

#include <algorithm>

namespace oravel {

namespace {

// With duplicate ids the first entry wins; an unknown id gives none.
std::optional<ListeningSession> firstWithID(const QList<ListeningSession> &sessions, const QString &id)
{
    const auto found = std::ranges::find(sessions, id, &ListeningSession::id);
    return found == sessions.end() ? std::nullopt : std::optional(*found);
}

} // namespace

std::optional<ListeningSession> displayedSession(const std::optional<QString> &selectedID,
    const std::optional<ListeningSession> &playerSession, const QList<ListeningSession> &sessions)
{
    if (!selectedID)
        return std::nullopt;
    if (playerSession && playerSession->id == *selectedID)
        return playerSession;
    return firstWithID(sessions, *selectedID);
}

std::optional<ListeningSession> startingSession(const std::optional<QString> &startingID,
    const QList<ListeningSession> &sessions, const std::optional<ListeningSession> &playerSession)
{
    if (startingID) {
        // A starting id the list does not hold falls through to the player's reading instead of
        // leaving the area empty.
        if (auto starting = firstWithID(sessions, *startingID))
            return starting;
    }
    return playerSession;
}

} // namespace oravel
