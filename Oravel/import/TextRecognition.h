#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QStringList>
#include <optional>

namespace oravel::ImagePipeline {

// The text found in one image.
struct OCRResult {
    QStringList lines; // reading order, trimmed, never empty
    double meanConfidence = 0;
    double textCoverage = 0; // share of the image under the lines' boxes, at most 1
    std::optional<qint64> pixelWidth;
    std::optional<qint64> pixelHeight;

    friend bool operator==(const OCRResult &, const OCRResult &) = default;
};

// One recognised line while a result is built; coordinates normalised, origin at the lower left.
struct OCRLine {
    QString line;
    double confidence = 0;
    double midY = 0;
    double minX = 0;
    double area = 0;
};

// Images are scaled down to this longer side before recognition.
inline constexpr int recognitionMaximumSide = 2500;

// Runs on a worker thread; nothing when the bytes are no image or hold no text.
QCoro::Task<std::optional<OCRResult>> recognizeText(QByteArray bytes);
// The same, blocking the calling thread.
[[nodiscard]] std::optional<OCRResult> recognizeTextNow(const QByteArray &bytes);

// Higher lines first; lines whose middles lie within 0.01 of each other form one row, read
// left to right. Rows are built by chaining neighbours, so the order is defined for any input.
void sortIntoReadingOrder(QList<OCRLine> &lines);

// Whether recognised text is good enough to be read aloud instead of a description.
[[nodiscard]] bool acceptOCR(const OCRResult &result);

inline constexpr double minimumOCRConfidence = 0.6;

} // namespace oravel::ImagePipeline
