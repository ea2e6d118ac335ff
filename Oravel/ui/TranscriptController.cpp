#include "ui/TranscriptController.h"

#include "ui/Theme.h"

#include <algorithm>
#include <tuple>

namespace oravel {

namespace {

// What the transcript is drawn from: everything but the audio written during playback.
auto drawnFields(const Sentence &s)
{
    return std::tie(s.id, s.text, s.spokenText, s.segmentIndex, s.slotID, s.slotKind, s.paragraphIndex,
                    s.isParagraphStart, s.isHeading, s.transcriptBlock, s.transcriptRuns,
                    s.hasGeneratedImageDescription);
}

bool drawsTheSame(const ListeningSession &a, const ListeningSession &b)
{
    const auto sameDrawing = [](const Sentence &x, const Sentence &y) { return drawnFields(x) == drawnFields(y); };
    return a.id == b.id && a.slots == b.slots
        && ((a.sentences.constData() == b.sentences.constData() && a.sentences.size() == b.sentences.size())
            || std::ranges::equal(a.sentences, b.sentences, sameDrawing));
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
    playerChanged();
}

bool TranscriptController::holdsThisReading() const
{
    return m_playback.loadedReadingID() == m_model.session().id;
}

void TranscriptController::playerChanged()
{
    m_model.setCurrentSentence(holdsThisReading() ? std::optional(m_playback.currentSentenceIndex()) : std::nullopt);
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
    m_playback.seek(sentenceID);
    if (!m_playback.isPlaying())
        m_playback.play();
}

} // namespace oravel
