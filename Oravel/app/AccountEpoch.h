#pragma once

#include <QtGlobal>

namespace oravel {

// Account-change counters. `generation` moves on every account change;
// `playbackGeneration` is set to it whenever the player is set up under the
// current account, so the player's callbacks act only while the two agree.
struct AccountEpoch {
    qint64 generation = 0;
    qint64 playbackGeneration = 0;

    [[nodiscard]] bool playerIsCurrent() const { return playbackGeneration == generation; }
    friend bool operator==(const AccountEpoch &, const AccountEpoch &) = default;
};

} // namespace oravel
