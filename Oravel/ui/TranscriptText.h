#pragma once

#include "model/Sentence.h"
#include "model/TranscriptRun.h"
#include "ui/ThemeColors.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace oravel {

// The texts of transcript rows. Styled texts are rich text built here from
// runs, with every character of the reading escaped, so no markup or image
// of an imported document is ever interpreted; only http, https and mailto
// links become anchors.
namespace TranscriptText {

[[nodiscard]] bool isOpenableLink(const QUrl &url);

// The stored runs of a sentence.
[[nodiscard]] QString styledRuns(
    const QList<TranscriptRun> &runs, bool highlighted, const ThemeColors &colors);
// Inline Markdown; images become their alternative text.
[[nodiscard]] QString styledInline(const QString &markdown, bool highlighted, const ThemeColors &colors);
[[nodiscard]] QString styledPlain(const QString &text);

// The lines of a code block without its fences.
[[nodiscard]] QString codeText(const QList<Sentence> &sentences);
// A row of a callout: the description of an image, or a table row's cells
// joined by " • " (empty for a separator row).
[[nodiscard]] QString calloutRowText(const Sentence &sentence, bool isImage);
[[nodiscard]] QString imageDescriptionText(const QString &text);

} // namespace TranscriptText
} // namespace oravel
