/*
 * Ties one transcript model to the player. Player changes come in as calls, are turned into a
 * current sentence for the model, and leave as a scroll request when a row is found. Taps go the
 * other way, into the playback interface.
 */
#include "ui/TranscriptController.h"

#include "ui/Theme.h"

#include <algorithm>

namespace oravel {

namespace {

bool drawsTheSame(const ListeningSession &a, const ListeningSession &b)
{
    // Implicitly shared lists with the same buffer and size are equal, which spares the walk over
    // the sentences.
    return a.id == b.id && a.slots == b.slots
        && ((a.sentences.constData() == b.sentences.constData() && a.sentences.size() == b.sentences.size())
            || std::ranges::equal(a.sentences, b.sentences, &TranscriptModel::drawsTheSame));
}

} // namespace

TranscriptController::TranscriptController(TranscriptPlayback &playback, const Theme &theme, QObject *parent)
    : QObject(parent)
    , m_playback(playback)
{
    m_model.setColors(theme.colors());
    connect(&theme, &Theme::changed, this, [this, &theme] { m_model.setColors(theme.colors()); });
}

void TranscriptController::setSession(const ListeningSession &session)
{
    // Audio arriving for a slot changes the reading but not its transcript;
    // rebuilding would lose the scroll position.
    if (!drawsTheSame(m_model.session(), session))
        m_model.setSession(session);
    // Needed on both paths, because a rebuild clears the model's current slot.
    playerChanged();
}

bool TranscriptController::holdsThisReading() const
{
    // An empty optional equals no id, so nothing matches before a reading is loaded.
    return m_playback.loadedReadingID() == m_model.session().id;
}

void TranscriptController::playerChanged()
{
    m_model.setCurrentSentence(
        holdsThisReading() ? std::optional(m_playback.currentSentenceIndex()) : std::nullopt);
}

void TranscriptController::currentSentenceChanged()
{
    playerChanged();
    if (!holdsThisReading())
        return;
    if (const auto row = m_model.rowOfSentence(m_playback.currentSentenceIndex()))
        Q_EMIT scrollRequested(*row);
}

void TranscriptController::didTapSentence(qint64 sentenceID)
{
    if (!holdsThisReading()) {
        m_playback.playReading(m_model.session(), sentenceID);
        return;
    }
    // Seeking comes first so that a paused player starts at the tapped sentence.
    m_playback.seek(sentenceID);
    if (!m_playback.isPlaying())
        m_playback.play();
}

} // namespace oravel
