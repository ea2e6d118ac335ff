#include "model/ImageSlotPiece.h"

#include "model/ImageSlotMarker.h"

#include <algorithm>

namespace oravel::TextPipeline {

namespace {

const QString &markerHead()
{
    static const QString head = QChar(ImageSlotMarker::start) + QString(ImageSlotMarker::keyword);
    return head;
}

// Marker heads that never reached their id end are dropped with it; other
// marker characters become spaces (an end character vanishes).
QString cleanPlainPiece(QStringView text)
{
    const QString &head = markerHead();
    QString withoutHeads;
    qsizetype cursor = 0;
    for (;;) {
        const qsizetype at = text.indexOf(head, cursor);
        if (at < 0)
            break;
        const qsizetype idEnd = text.indexOf(QChar(ImageSlotMarker::idEnd), at + head.size());
        if (idEnd < 0)
            break; // no later head can close either
        withoutHeads.append(text.sliced(cursor, at - cursor));
        cursor = idEnd + 1;
    }
    withoutHeads.append(text.sliced(cursor));

    QString out;
    out.reserve(withoutHeads.size());
    for (QChar c : std::as_const(withoutHeads)) {
        if (c == ImageSlotMarker::end)
            continue;
        out.append(c == ImageSlotMarker::start || c == ImageSlotMarker::idEnd ? QChar(u' ') : c);
    }
    return out;
}

struct MarkerMatch {
    qsizetype start = 0;
    qsizetype idStart = 0;
    qsizetype idEnd = 0;
    qsizetype end = 0; // position of the end character
};

// The leftmost whole marker at or after `from`. Once a head finds no id end,
// or no end after its id end, no later head can either, so the search stays
// linear in the text.
std::optional<MarkerMatch> nextMarker(QStringView text, qsizetype from)
{
    const QString &head = markerHead();
    for (;;) {
        const qsizetype at = text.indexOf(head, from);
        if (at < 0)
            return std::nullopt;
        const qsizetype idStart = at + head.size();
        const qsizetype idEnd = text.indexOf(QChar(ImageSlotMarker::idEnd), idStart);
        if (idEnd < 0)
            return std::nullopt;
        if (idEnd == idStart) {
            from = at + 1;
            continue;
        }
        const qsizetype end = text.indexOf(QChar(ImageSlotMarker::end), idEnd + 1);
        if (end < 0)
            return std::nullopt;
        return MarkerMatch { at, idStart, idEnd, end };
    }
}

bool holdsMarkerCharacters(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return char16_t(c.unicode() - ImageSlotMarker::start)
            <= ImageSlotMarker::end - ImageSlotMarker::start;
    });
}

} // namespace

QList<ImageSlotPiece> imageSlotPieces(const QString &text)
{
    if (!holdsMarkerCharacters(text))
        return text.isEmpty() ? QList<ImageSlotPiece> {} : QList<ImageSlotPiece> { { std::nullopt, text } };
    const QStringView view(text);
    QList<ImageSlotPiece> pieces;
    qsizetype cursor = 0;
    while (const auto match = nextMarker(view, cursor)) {
        if (cursor < match->start)
            pieces.append({ std::nullopt, cleanPlainPiece(view.sliced(cursor, match->start - cursor)) });
        pieces.append({ view.sliced(match->idStart, match->idEnd - match->idStart).toString(),
            view.sliced(match->idEnd + 1, match->end - match->idEnd - 1).toString() });
        cursor = match->end + 1;
    }
    if (cursor < text.size())
        pieces.append({ std::nullopt, cleanPlainPiece(view.sliced(cursor)) });
    return pieces;
}

} // namespace oravel::TextPipeline
