#pragma once

#include "platform/pdf/PdfDocument.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace oravel::TextPipeline {

// Share of the page height that makes the top and the bottom band.
inline constexpr double pdfBandShare = 0.08;
// A band line on at least this many pages is a running header or footer.
inline constexpr int pdfRecurrenceThreshold = 3;
// Share of the page height, band included, in which a line at the edge of the page's text that
// recurs on most pages, digits aside, is a running header or footer too (groff's footers stand
// just above the bottom band).
inline constexpr double pdfMarginShare = 0.12;

enum class PdfBand { top, body, bottom };

// The band of the word's vertical middle.
[[nodiscard]] PdfBand pdfBandOf(const PdfWord &word, double pageHeight);

// The document's text without running headers, footers and page numbers, with line-end
// hyphenation repaired.
QString pdfText(const PdfDocument &document);

// The non-empty, trimmed lines of the words whose vertical middle lies in the band.
QStringList bandLines(const PdfPageText &page, PdfBand band);

QString bandLineKey(const QString &line);
QSet<QString> recurringBandKeys(const QList<QStringList> &pagesBandLines, int minimumCount);

// A margin line's key: as a band key, but with every run of digits one "#", whatever the line's shape.
QString marginLineKey(const QString &line);

QString repairHyphenation(const QString &text);

} // namespace oravel::TextPipeline
