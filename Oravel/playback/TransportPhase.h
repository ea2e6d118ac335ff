#pragma once

#include "platform/async/CancellationToken.h"

#include <variant>

namespace oravel {

// Where the player's transport stands, one state at a time. Whether play or
// pause was asked for last (isPlaying) is kept beside it: a slot, a silence,
// the system voice and the wait after it can each be paused.
namespace transport {

// Nothing runs for the current slot: play starts it.
struct Idle { };

// The current slot's audio is being obtained (published as isBuffering).
struct Buffering { };

// The current slot's audio is on the output.
struct PlayingSlot {
    // The silence after the slot is on the output right behind it.
    bool silenceQueued = false;
    // Paused by pause(): play resumes the output where it stopped.
    bool paused = false;
};

// The slot, or the silence after it, ended while paused: play goes on with
// the next slot, dropping the silence if it is still queued unheard.
struct SlotEnded {
    bool silenceQueued = false;
};

// The silence after the slot is being heard (or waits, paused, on the output).
struct InSilence { };

// The system voice reads the current slot.
struct SystemVoice {
    // The rate it was asked to speak at, at which its position advances.
    double speechRate = 1.0;
    // While paused: how far it had read.
    double bankedElapsed = 0;
};

// The wait after a slot the system voice read; it runs on while paused.
struct SystemVoiceGap {
    CancellationSource wait;
};

// The system voice's slot, or the wait after it, ended while paused: play
// goes on with the next slot.
struct SystemVoiceEnded { };

// The reading was heard to its end: play starts it again from its first
// slot. A stop keeps it so; a move inside the reading ends it.
struct Completed { };

} // namespace transport

using TransportPhase = std::variant<transport::Idle, transport::Buffering, transport::PlayingSlot,
    transport::SlotEnded, transport::InSilence, transport::SystemVoice, transport::SystemVoiceGap,
    transport::SystemVoiceEnded, transport::Completed>;

} // namespace oravel
