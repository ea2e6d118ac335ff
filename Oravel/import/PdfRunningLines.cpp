#include "import/PdfRunningLines.h"

#include "import/PdfPageLines.h"
#include "import/PdfText.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>

namespace oravel::TextPipeline {

namespace {

QList<PdfZone> zonesOf(const PdfPageText &page)
{
    const double height = page.size.height();
    const double margin = pdfMarginShare * height;
    QList<PdfZone> zones;
    zones.reserve(page.words.size());
    for (const PdfWord &word : page.words) {
        const double middle = word.box.center().y();
        switch (pdfBandOf(word, height)) {
        case PdfBand::top:
            zones.append(PdfZone::topBand);
            break;
        case PdfBand::bottom:
            zones.append(PdfZone::bottomBand);
            break;
        case PdfBand::body:
            zones.append(middle < margin       ? PdfZone::topMargin
                    : middle > height - margin ? PdfZone::bottomMargin
                                               : PdfZone::body);
            break;
        }
    }
    return zones;
}

// A line of the margin outside the band.
struct MarginLine {
    QString key;
    PdfLine line;
};

QList<MarginLine> marginLines(const PdfPageText &page, const PdfPageLayout &layout, PdfZone margin)
{
    QList<MarginLine> lines;
    for (PdfLine &line : pdfLines(page, [&](qsizetype i) { return layout.zones[i] == margin; })) {
        if (QString key = marginLineKey(line.text); !key.isEmpty())
            lines.append({ std::move(key), std::move(line) });
    }
    return lines;
}

template <typename Each>
void forWordsOf(const PdfLine &line, const PdfPageLayout &layout, PdfZone margin, Each each)
{
    for (qsizetype i = line.first; i < line.end; ++i) {
        if (layout.zones[i] == margin)
            each(i);
    }
}

// Marks the words of the recurring lines of the margin that stand apart from the page's other
// text outside the band, by at least their own height, beyond it: a line that recurs but stands
// among that text, or is all of it, stays.
void markRunningLines(const PdfPageText &page, const QList<MarginLine> &lines, const QSet<QString> &recurring,
    PdfZone margin, PdfPageLayout &layout)
{
    QList<bool> recurs(page.words.size(), false);
    for (const MarginLine &line : lines) {
        if (recurring.contains(line.key))
            forWordsOf(line.line, layout, margin, [&](qsizetype i) { recurs[i] = true; });
    }
    const bool top = margin == PdfZone::topMargin;
    // The outermost edge of the page's other text.
    double limit = top ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
    for (qsizetype i = 0; i < page.words.size(); ++i) {
        if (!recurs[i] && !isBand(layout.zones[i])) {
            const QRectF &box = page.words[i].box;
            limit = top ? std::min(limit, box.top()) : std::max(limit, box.bottom());
        }
    }
    if (std::isinf(limit))
        return;
    for (const MarginLine &line : lines) {
        if (!recurring.contains(line.key))
            continue;
        bool apart = true;
        forWordsOf(line.line, layout, margin, [&](qsizetype i) {
            const QRectF &box = page.words[i].box;
            apart = apart && (top ? limit - box.bottom() : box.top() - limit) >= box.height();
        });
        if (apart)
            forWordsOf(line.line, layout, margin, [&](qsizetype i) { layout.running[i] = true; });
    }
}

} // namespace

bool isBand(PdfZone zone)
{
    return zone == PdfZone::topBand || zone == PdfZone::bottomBand;
}

QSet<QString> recurringKeys(const QList<QSet<QString>> &pageKeys, int minimumCount)
{
    QHash<QString, int> counts;
    for (const QSet<QString> &keys : pageKeys) {
        for (const QString &key : keys) {
            if (!key.isEmpty())
                ++counts[key];
        }
    }
    QSet<QString> recurring;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() >= minimumCount)
            recurring.insert(it.key());
    }
    return recurring;
}

QList<PdfPageLayout> pdfPageLayouts(const QList<PdfPageText> &pages)
{
    QList<PdfPageLayout> layouts;
    for (const PdfPageText &page : pages)
        layouts.append({ zonesOf(page), QList<bool>(page.words.size(), false) });
    const int minimum = std::max(2, int(pages.size() / 2) + 1);
    for (const PdfZone margin : { PdfZone::topMargin, PdfZone::bottomMargin }) {
        QList<QList<MarginLine>> lines;
        QList<QSet<QString>> pageKeys;
        for (qsizetype i = 0; i < pages.size(); ++i) {
            lines.append(marginLines(pages[i], layouts[i], margin));
            QSet<QString> keys;
            for (const MarginLine &line : lines.last())
                keys.insert(line.key);
            pageKeys.append(std::move(keys));
        }
        const QSet<QString> recurring = recurringKeys(pageKeys, minimum);
        for (qsizetype i = 0; !recurring.isEmpty() && i < pages.size(); ++i)
            markRunningLines(pages[i], lines[i], recurring, margin, layouts[i]);
    }
    return layouts;
}

} // namespace oravel::TextPipeline
