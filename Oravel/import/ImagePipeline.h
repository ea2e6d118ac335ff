#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace oravel::ImagePipeline {

// The text around an image.
struct Context {
    std::optional<QString> heading;
    std::optional<QString> sentenceBefore;
    std::optional<QString> sentenceAfter;

    // The parts that are present and non-empty, under their field names.
    [[nodiscard]] QJsonObject dictionary() const
    {
        QJsonObject object;
        const auto put = [&object](QLatin1StringView key, const std::optional<QString> &text) {
            if (text && !text->isEmpty())
                object.insert(key, *text);
        };
        put(QLatin1StringView("heading"), heading);
        put(QLatin1StringView("sentenceBefore"), sentenceBefore);
        put(QLatin1StringView("sentenceAfter"), sentenceAfter);
        return object;
    }

    friend bool operator==(const Context &, const Context &) = default;
};

// An image made ready for a cloud description: a JPEG with its size and context.
struct PreparedImage {
    QByteArray data;
    QString mimeType;
    int pixelWidth = 0;
    int pixelHeight = 0;
    Context context;

    friend bool operator==(const PreparedImage &, const PreparedImage &) = default;
};

} // namespace oravel::ImagePipeline
