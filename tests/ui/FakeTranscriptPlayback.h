#pragma once

#include "ui/TranscriptController.h"

#include <gmock/gmock.h>

namespace oravel::test {

// The player and central state as the transcript sees them: the loaded
// reading, position and playing state are plain fields, the calls are mocked.
class FakeTranscriptPlayback : public TranscriptPlayback {
public:
    std::optional<QString> loadedReadingID() const override { return loaded; }
    qint64 currentSentenceIndex() const override { return current; }
    bool isPlaying() const override { return playing; }
    MOCK_METHOD(void, seek, (qint64), (override));
    MOCK_METHOD(void, play, (), (override));
    MOCK_METHOD(void, playReading, (const ListeningSession &, qint64), (override));

    std::optional<QString> loaded;
    qint64 current = 0;
    bool playing = false;
};

} // namespace oravel::test
