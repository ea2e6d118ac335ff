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

// Where annotated sentences go, in order: a list, or a new reading numbered
// as they come, so that a large text is never held in both forms at once.
class AnnotatedSentenceSink {
public:
    virtual ~AnnotatedSentenceSink() = default;
    // The sentences given so far; slot ids count them.
    [[nodiscard]] virtual qsizetype count() const = 0;
    virtual void append(AnnotatedSentence sentence) = 0;
};

class AnnotatedSentenceList final : public AnnotatedSentenceSink {
public:
    explicit AnnotatedSentenceList(QList<AnnotatedSentence> &sentences)
        : m_sentences(sentences)
    {
    }
    [[nodiscard]] qsizetype count() const override { return m_sentences.size(); }
    void append(AnnotatedSentence sentence) override { m_sentences.append(std::move(sentence)); }

private:
    QList<AnnotatedSentence> &m_sentences;
};

// Appends the sentences of one block's raw text. `paragraphIndex` rises by
// one for a block that yields a sentence.
void appendSentences(const QString &text, const std::optional<TranscriptBlock> &block, qint64 &paragraphIndex,
    AnnotatedSentenceSink &sentences);
void appendSentences(const QString &text, const std::optional<TranscriptBlock> &block, qint64 &paragraphIndex,
    QList<AnnotatedSentence> &sentences);

} // namespace oravel::TextPipeline

// Its members hold no pointers into themselves, so a growing list may move
// it with realloc instead of element by element.
Q_DECLARE_TYPEINFO(oravel::TextPipeline::AnnotatedSentence, Q_RELOCATABLE_TYPE);
