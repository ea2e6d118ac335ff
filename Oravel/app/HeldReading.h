#pragma once

#include "import/ImageSlot.h"
#include "model/ListeningSession.h"
#include "model/Voice.h"

#include <QList>
#include <QUuid>
#include <optional>

namespace oravel {

// Why the current reading waits instead of playing, and what lets it go on.
// The reasons stand apart: a gate that closes while a cloud failure holds a
// reading holds the same reading behind both, and a voice can wait for the
// sign-in beside either.
struct HeldReading {
    using ImageSlots = QList<ImagePipeline::ImageSlot>;

    // Waiting for the cloud-processing decision or a retry: "Agree and
    // continue", "Retry" or a new server's terms play the reading, which is
    // none while the system voice reads the player's; so does the sign-in
    // when the gate holds it too. Its image slots still open are resolved
    // when it goes on.
    struct Cloud {
        std::optional<ListeningSession> reading;
        ImageSlots images;
    };

    // Waiting behind the account gate: once signed in, the reading is loaded,
    // or the player, stopped by the gate, goes on.
    struct Gate {
        std::optional<ListeningSession> reading;
        bool resumePlayer = false;
    };

    // A voice that needs an account, waiting for the sign-in: the user's own
    // pick, which becomes the voice, or a new reading's, which that reading
    // alone takes while its request is current.
    struct WaitingVoice {
        struct NewReading {
            QUuid request;
            QString id;
        };

        Voice voice;
        // None: the user's own pick.
        std::optional<NewReading> newReading;
    };

    Cloud cloud;
    Gate gate;
    std::optional<WaitingVoice> voice;

    [[nodiscard]] bool cloudHolds(const QString &readingID) const
    {
        return cloud.reading && cloud.reading->id == readingID;
    }
    [[nodiscard]] bool gateHolds(const QString &readingID) const
    {
        return gate.reading && gate.reading->id == readingID;
    }
    // The user's own pick, waiting for the sign-in.
    [[nodiscard]] std::optional<Voice> chosenVoice() const
    {
        if (voice && !voice->newReading)
            return voice->voice;
        return std::nullopt;
    }
    // A new reading's voice goes with its reading; the user's own pick stays.
    void dropReadingVoice()
    {
        if (voice && voice->newReading)
            voice.reset();
    }
    // A new reading starts: nothing of the old one waits any more.
    void clearForNewReading()
    {
        cloud = {};
        gate = {};
        dropReadingVoice();
    }
};

} // namespace oravel
