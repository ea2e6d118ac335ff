#pragma once

#include "platform/pdf/PdfDocument.h"

#include <QList>
#include <QSet>
#include <QString>

// Running headers and footers that stand just inside the page's bands, where the band rule
// does not look: groff's footers stand 9 % from the bottom.
namespace oravel::TextPipeline {

// Where a word's vertical middle lies: in a band, in the margin just inside it, or in the body.
enum class PdfZone : quint8 { topBand, topMargin, body, bottomMargin, bottomBand };

[[nodiscard]] bool isBand(PdfZone zone);

struct PdfPageLayout {
    QList<PdfZone> zones; // per word
    QList<bool> running; // per word: part of a running line of a margin
};

// Per page, its words' zones and running lines: a line of a margin outside the band that recurs,
// digits aside, on most pages (at least two), and stands apart from the page's other text, by at
// least its own height, beyond it. A line that recurs but stands among that text, or is all of
// it, stays.
[[nodiscard]] QList<PdfPageLayout> pdfPageLayouts(const QList<PdfPageText> &pages);

// The keys that at least `minimumCount` pages hold (empty keys aside).
[[nodiscard]] QSet<QString> recurringKeys(const QList<QSet<QString>> &pageKeys, int minimumCount);

} // namespace oravel::TextPipeline
