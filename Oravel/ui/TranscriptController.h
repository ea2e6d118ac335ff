#pragma once

#include "model/ListeningSession.h"
#include "ui/TranscriptModel.h"

#include <QObject>
#include <optional>

namespace oravel {

class Theme;

// What the transcript needs of the player and the central state.
class TranscriptPlayback {
public:
    virtual ~TranscriptPlayback() = default;
    // The id of the reading loaded in the player; none before the first.
    [[nodiscard]] virtual std::optional<QString> loadedReadingID() const = 0;
    [[nodiscard]] virtual qint64 currentSentenceIndex() const = 0;
    [[nodiscard]] virtual bool isPlaying() const = 0;
    virtual void seek(qint64 sentenceIndex) = 0;
    virtual void play() = 0;
    // Selects the reading and plays it from the sentence.
    virtual void playReading(const ListeningSession &session, qint64 startSentenceIndex) = 0;
};

// The transcript of one reading: its block model, the highlight of the slot
// being played while the player holds this reading, the block to centre
// when the player moves on, and a click playing from a sentence.
class TranscriptController : public QObject {
    Q_OBJECT
    Q_PROPERTY(TranscriptModel *model READ model CONSTANT)

public:
    // The row texts take their link and code colours from the theme.
    TranscriptController(TranscriptPlayback &playback, const Theme &theme, QObject *parent = nullptr);

    [[nodiscard]] TranscriptModel *model() { return &m_model; }

    // A reading whose transcript is unchanged (only its audio moved on) keeps the rows.
    void setSession(const ListeningSession &session);
    // The player published a change (reading, playing state): the highlight follows.
    void playerChanged();
    // The player's current sentence changed: the highlight follows and the
    // block holding it is centred.
    void currentSentenceChanged();

    Q_INVOKABLE void didTapSentence(qint64 sentenceID);

Q_SIGNALS:
    void scrollRequested(int row);

private:
    [[nodiscard]] bool holdsThisReading() const;

    TranscriptPlayback &m_playback;
    TranscriptModel m_model;
};

} // namespace oravel
