#include "app/HomePlayback.h"

namespace oravel {

std::optional<ListeningSession> HomePlayback::takeAutoplaySession(const QList<ListeningSession> &sessions)
{
    if (!pending || !libraryReady || !visible)
        return std::nullopt;
    pending = false;
    for (const ListeningSession &session : sessions) {
        if (!session.sentences.isEmpty())
            return session;
    }
    return std::nullopt;
}

} // namespace oravel
