#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace oravel::TextPipeline {

// A stretch of a block: an image's description (with its slot id) or plain text.
struct ImageSlotPiece {
    std::optional<QString> slotID;
    QString text;

    friend bool operator==(const ImageSlotPiece &, const ImageSlotPiece &) = default;
};

// The block cut at its image-slot markers, in text order; stray marker
// characters are cleaned out of the plain pieces.
[[nodiscard]] QList<ImageSlotPiece> imageSlotPieces(const QString &text);

} // namespace oravel::TextPipeline
