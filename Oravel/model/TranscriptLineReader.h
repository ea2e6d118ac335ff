#pragma once

#include "model/InlineMarkdown.h"
#include "model/TranscriptBlock.h"
#include "model/TranscriptRun.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// The transcript structure of a line: its list or quote prefix, and the
// inline runs of its Markdown.
namespace oravel::TranscriptLineReader {

struct LineBlock {
    TranscriptBlock block;
    QString rest; // trimmed, never empty
};

[[nodiscard]] std::optional<LineBlock> blockForLine(QStringView line);

// The inline Markdown of a text; none when it holds none of the characters
// that Markdown inline syntax starts with.
[[nodiscard]] std::optional<AttributedText> attributedText(QStringView text);

// The runs of [start, start + length) of an attributed text; none when no
// run there carries a presentation intent or a link.
[[nodiscard]] std::optional<QList<TranscriptRun>> runs(
    const AttributedText &text, qsizetype start, qsizetype length);

} // namespace oravel::TranscriptLineReader
