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

enum class PdfBand { top, body, bottom };

// The document's text without running headers, footers and page numbers, with line-end
// hyphenation repaired.
QString pdfText(const PdfDocument &document);

// The non-empty, trimmed lines of the words whose vertical middle lies in the band.
QStringList bandLines(const PdfPageText &page, PdfBand band);
QString bandText(const PdfPageText &page, std::optional<PdfBand> band);

QString bandLineKey(const QString &line);
QSet<QString> recurringBandKeys(const QList<QStringList> &pagesBandLines, int minimumCount);

QString repairHyphenation(const QString &text);

} // namespace oravel::TextPipeline
