#pragma once

#include "model/InlineMarkdown.h"
#include "model/OutOfLine.h"
#include "model/SlotKind.h"
#include "model/TableDetection.h"
#include "model/TranscriptBlock.h"
#include "model/TranscriptRun.h"

#include <QList>
#include <QString>

#include <optional>

namespace oravel::TextPipeline {

// A sentence of prepared text before it is numbered into a reading.
struct AnnotatedSentence {
    QString text;
    OutOfLine<QString> slotID;
    qint64 paragraphIndex = 0;
    OutOfLine<TranscriptBlock> transcriptBlock;
    OutOfLine<QList<TranscriptRun>> transcriptRuns;
    OutOfLine<TableDetection::Table> table;
    SlotKind slotKind = SlotKind::sentence;
    bool isParagraphStart = false;
    bool isHeading = false;
};

[[nodiscard]] QString plainCharacters(const AttributedText &text);

// Appends the sentences of one block's raw text. `paragraphIndex` rises by
// one for a block that yields a sentence.
void appendSentences(const QString &text, const std::optional<TranscriptBlock> &block, qint64 &paragraphIndex,
                     QList<AnnotatedSentence> &sentences);

} // namespace oravel::TextPipeline

// Its members hold no pointers into themselves, so a growing list may move
// it with realloc instead of element by element.
Q_DECLARE_TYPEINFO(oravel::TextPipeline::AnnotatedSentence, Q_RELOCATABLE_TYPE);
