#pragma once

#include "platform/pdf/PdfDocument.h"

#include <QList>
#include <QString>
#include <utility>

namespace oravel::TextPipeline {

// One line of a page's text as the PDF library flows it, made of the words a filter let through.
struct PdfLine {
    QString text;
    double left = 0; // the left edge of its first word
    qsizetype first = 0; // its words are those the filter took in [first, end) of the page's words
    qsizetype end = 0;
    qsizetype second = -1; // its second word, if it has one
};

// The lines of the page's words for which `take(index)` holds; a line of the page is cut where
// words are left out.
template <typename Take> [[nodiscard]] QList<PdfLine> pdfLines(const PdfPageText &page, Take take)
{
    QList<PdfLine> lines;
    PdfLine line;
    bool open = false;
    for (qsizetype i = 0; i < page.words.size(); ++i) {
        const PdfWord &word = page.words[i];
        if (take(i)) {
            if (!open) {
                line.left = word.box.left();
                line.first = i;
                open = true;
            } else if (line.second < 0) {
                line.second = i;
            }
            line.text += word.text;
            if (word.spaceAfter && !word.endsLine)
                line.text += u' ';
            line.end = i + 1;
        }
        if (word.endsLine && open) {
            lines.append(std::exchange(line, {}));
            open = false;
        }
    }
    if (open)
        lines.append(std::move(line));
    return lines;
}

// The lines as text. A list item is one line that begins with "• ": a bullet glyph alone on its
// line takes the line after it (with none to take, it is left out), and the lines that follow
// at the left edge of the item's text are its continuation.
[[nodiscard]] QString linesWithListItems(const PdfPageText &page, const QList<PdfLine> &lines);

} // namespace oravel::TextPipeline
