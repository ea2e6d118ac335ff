#include "platform/ocr/TextRecognizer.h"

#include "platform/Logging.h"

#include <memory>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

namespace oravel {

namespace {

struct Engine {
    tesseract::TessBaseAPI api;
    bool ready = false;

    Engine()
    {
        // The engine writes its notes ("Estimating resolution…") to stderr otherwise.
        api.SetVariable("debug_file", "/dev/null");
        ready = api.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) == 0;
        if (!ready)
            qCWarning(lcImport) << "text recognition unavailable: English data not found";
    }
    ~Engine() { api.End(); }
};

Engine &threadEngine()
{
    thread_local Engine engine;
    return engine;
}

} // namespace

std::optional<QList<RecognizedLine>> TextRecognizer::recognize(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    Engine &engine = threadEngine();
    if (!engine.ready)
        return std::nullopt;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    engine.api.SetImage(rgb.constBits(), rgb.width(), rgb.height(), 3, int(rgb.bytesPerLine()));
    engine.api.SetSourceResolution(300);
    // What the engine learnt from an earlier image would change this one's result.
    engine.api.ClearAdaptiveClassifier();
    if (engine.api.Recognize(nullptr) != 0) {
        engine.api.Clear();
        return std::nullopt;
    }
    QList<RecognizedLine> lines;
    const std::unique_ptr<tesseract::ResultIterator> it(engine.api.GetIterator());
    const auto level = tesseract::RIL_TEXTLINE;
    const double width = rgb.width();
    const double height = rgb.height();
    if (it) {
        do {
            const std::unique_ptr<char[]> text(it->GetUTF8Text(level));
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!text || !it->BoundingBox(level, &left, &top, &right, &bottom))
                continue;
            const double confidence = it->Confidence(level) / 100.0;
            if (confidence < TextRecognizer::minimumLineConfidence)
                continue;
            const QRectF box(
                left / width, 1.0 - bottom / height, (right - left) / width, (bottom - top) / height);
            lines.append({ QString::fromUtf8(text.get()), confidence, box });
        } while (it->Next(level));
    }
    engine.api.Clear();
    return lines;
}

} // namespace oravel
