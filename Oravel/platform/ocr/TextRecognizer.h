#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

namespace oravel {

// One line of text found in an image.
struct RecognizedLine {
    QString text; // as recognised, untrimmed
    double confidence; // 0 to 1
    QRectF box; // normalised to 0..1 on both axes, origin at the lower left
};

// On-device text recognition with Tesseract (English). Each thread that calls it keeps an
// engine of its own, so calls on different threads run in parallel.
class TextRecognizer {
public:
    // The engine also reads texture, noise and edges as "lines" of stray marks, with low
    // confidence; such lines are not text in the image and are left out.
    static constexpr double minimumLineConfidence = 0.5;

    // The lines in the engine's order; nothing when the engine cannot run.
    static std::optional<QList<RecognizedLine>> recognize(const QImage &image);
};

} // namespace oravel
