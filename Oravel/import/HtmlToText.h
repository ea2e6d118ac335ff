#pragma once

#include "import/HtmlEntities.h"
#include "import/ImagePlacement.h"
#include "model/TableDetection.h"

#include <QHash>
#include <QString>
#include <QUrl>
#include <optional>

// HTML becomes prepared text by patterns over the markup, not through a document tree:
// what is not recognised loses its tags and keeps its text.
namespace oravel::TextPipeline {

// localFolder: the folder of an HTML file, whose local images are read. baseUrl: the page's
// address, against which relative image sources are resolved.
[[nodiscard]] ConvertedText htmlToText(
    const QString &html, const std::optional<QString> &localFolder, const std::optional<QUrl> &baseUrl);

[[nodiscard]] QString htmlTablesToText(const QString &html);
// The prepared-text form of one table, between blank lines.
[[nodiscard]] QString tableText(const TableDetection::Table &table);

[[nodiscard]] PendingImage makePendingImage(QStringView imgTag, const std::optional<QString> &figcaption,
    qsizetype index, const std::optional<QString> &heading, const std::optional<QString> &localFolder,
    const std::optional<QUrl> &baseUrl);

[[nodiscard]] QHash<QString, QString> htmlAttributes(QStringView tag);
[[nodiscard]] std::optional<qint64> pixelDimension(const std::optional<QString> &value);
void resolveImageSource(ImagePipeline::ImageSlot &slot, const std::optional<QString> &localFolder,
    const std::optional<QUrl> &baseUrl);

// "<name" at `at`, in any letter case, followed by a word boundary.
[[nodiscard]] bool startsTag(QStringView text, qsizetype at, QStringView name);

} // namespace oravel::TextPipeline
