#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

// Where one block of prepared text breaks into sentences.
namespace oravel::TextPipeline {

struct SentenceRange {
    qsizetype start = 0;
    qsizetype length = 0;
};

// Lower-case words that a full stop does not end a sentence after.
[[nodiscard]] const QSet<QString> &sentenceAbbreviations();

// Whitespace runs become one space; the ends are trimmed of spaces and tabs.
[[nodiscard]] QString collapseWhitespace(const QString &text);

// The sentences of a collapsed text, as ranges of it, each trimmed and non-empty.
[[nodiscard]] QList<SentenceRange> sentenceRanges(QStringView text);
[[nodiscard]] QStringList splitSentences(QStringView text);

// The sentence collected so far ends in an abbreviation or an initial.
[[nodiscard]] bool endsWithAbbreviation(QStringView sentence);

} // namespace oravel::TextPipeline
