#pragma once

#include "model/ListeningSession.h"
#include "model/SlotKind.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace oravel {

// The cut of a reading into display blocks: headings, list items, quotes,
// paragraphs, verbatim code and boxed callouts for tables, explained code
// and image descriptions. Readings with stored structure are cut by it;
// older readings and plain text by the Markdown line prefixes left in the
// sentence text. Pure functions.
struct MarkdownTranscript {
    enum class BlockKind { heading, numbered, callout, paragraph, bullet, quote, code };

    // Consecutive sentences of the reading, [first, first + count).
    struct Block {
        qint64 id = 0; // the id of the first sentence
        BlockKind kind = BlockKind::paragraph;
        qint64 level = 0; // heading
        QString marker {}; // numbered
        SlotKind calloutKind = SlotKind::sentence; // callout
        qsizetype first = 0;
        qsizetype count = 1;

        friend bool operator==(const Block &, const Block &) = default;
    };

    [[nodiscard]] static QList<Block> blocks(const ListeningSession &session);

    // 1 to 3 for one to six "#" followed by a space; none otherwise.
    [[nodiscard]] static std::optional<qint64> headingLevel(QStringView text);
    // "3." for "3. " or "3) " (one to three numeric characters); none otherwise.
    [[nodiscard]] static std::optional<QString> numberedMarker(QStringView text);
    // The spoken text when the interpretation rewrote the sentence.
    [[nodiscard]] static std::optional<QString> generatedText(const Sentence &sentence);
    // The text without the line prefix that made its block.
    [[nodiscard]] static QString displayText(const Sentence &sentence, BlockKind kind);
};

// Trims white space other than line breaks.
[[nodiscard]] QString trimmedOfSpaces(const QString &text);

} // namespace oravel
