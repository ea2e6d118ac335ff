#pragma once

#include "model/ListeningSession.h"

#include <QList>
#include <optional>

namespace oravel {

// Whether the home view may still start the most recently played reading by
// itself: once per launch, after the library is loaded and the main window
// shows.
struct HomePlayback {
    bool libraryReady = false;
    bool visible = false;
    bool pending = true;

    // The reading to start, clearing `pending`, once all three hold.
    [[nodiscard]] std::optional<ListeningSession> takeAutoplaySession(
        const QList<ListeningSession> &sessions);
};

} // namespace oravel
