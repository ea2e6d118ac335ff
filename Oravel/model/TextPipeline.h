#pragma once

#include "model/AnnotatedSentence.h"
#include "model/ListeningSession.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <expected>
#include <optional>

// Prepared text becomes a reading: headings, list items, quotes, paragraphs
// and tables, split into sentences, numbered into segments and grouped into
// slots. Document import adds its own parts of this namespace.
namespace oravel::TextPipeline {

struct PipelineError {
    enum class Kind { unreadable, empty, sectionTooLarge, textTooLarge };

    Kind kind = Kind::empty;
    QString message; // only for unreadable

    [[nodiscard]] static PipelineError unreadable(QString message)
    {
        return { Kind::unreadable, std::move(message) };
    }
    [[nodiscard]] static PipelineError empty() { return { Kind::empty, {} }; }
    [[nodiscard]] static PipelineError sectionTooLarge() { return { Kind::sectionTooLarge, {} }; }
    [[nodiscard]] static PipelineError textTooLarge() { return { Kind::textTooLarge, {} }; }

    [[nodiscard]] QString errorDescription() const;

    friend bool operator==(const PipelineError &, const PipelineError &) = default;
};

// Segments hold at most this many UTF-8 bytes of sentence text (unless the
// first sentence alone is longer) and at most this many sentences.
inline constexpr qsizetype segmentByteLimit = 4500;
inline constexpr qsizetype segmentSentenceLimit = 150;
// No slot text may be longer, in UTF-16 units.
inline constexpr qsizetype slotTextLimit = 8000;

// The most prepared text one reading takes, in UTF-16 code units: at the
// ceiling, text of the shortest sentences builds and saves in well under
// 1 GiB; longer text is refused before any work.
inline constexpr qsizetype preparedTextLimit = 4'000'000;

[[nodiscard]] std::expected<ListeningSession, PipelineError> makeSession(const QString &title,
    const QString &sourceDescription, const QString &text, qsizetype textLimit = preparedTextLimit);

[[nodiscard]] QList<AnnotatedSentence> annotate(const QString &text);
void annotate(const QString &text, AnnotatedSentenceSink &sentences);

[[nodiscard]] std::optional<QString> markdownHeadingText(QStringView line);

void flushParagraph(QStringList &pendingLines, qint64 &paragraphIndex, AnnotatedSentenceSink &sentences,
    const std::optional<QString> &currentHeading);

[[nodiscard]] QHash<QString, int> recurringLines(const QHash<QString, int> &counts, int minimum);

} // namespace oravel::TextPipeline
