#pragma once

// What converted markup must hold whatever the input: no placeholder of the conversion
// is left, and each slot marker names a returned slot, at most once.
#include "import/ImagePlacement.h"
#include "model/ImageSlotMarker.h"

#include <QSet>
#include <QString>

namespace oravel::fuzz {

inline bool isSoundConversion(const TextPipeline::ConvertedText &converted)
{
    const QString &text = converted.text;
    if (text.contains(QChar(u'\uE000')) || text.contains(QChar(u'\uE001')))
        return false;
    QSet<QString> unmarked;
    for (const ImagePipeline::ImageSlot &slot : converted.imageSlots)
        unmarked.insert(slot.id);
    if (unmarked.size() != converted.imageSlots.size())
        return false;
    for (qsizetype at = text.indexOf(QChar(ImageSlotMarker::start)); at >= 0;
         at = text.indexOf(QChar(ImageSlotMarker::start), at + 1)) {
        const qsizetype idStart = at + 1 + ImageSlotMarker::keyword.size();
        const qsizetype idEnd = text.indexOf(QChar(ImageSlotMarker::idEnd), idStart);
        if (!QStringView(text).sliced(at + 1).startsWith(ImageSlotMarker::keyword) || idEnd < 0
            || !unmarked.remove(text.sliced(idStart, idEnd - idStart)))
            return false;
    }
    return true;
}

} // namespace oravel::fuzz
