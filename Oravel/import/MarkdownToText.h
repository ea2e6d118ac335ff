#pragma once

#include "import/ImagePlacement.h"

#include <QString>
#include <optional>

namespace oravel::TextPipeline {

// Markdown stays Markdown; only its images (Markdown images and HTML img tags) become image
// slots, each with the heading in force where it stands. localFolder: the file's folder.
[[nodiscard]] ConvertedText markdownToText(
    const QString &markdown, const std::optional<QString> &localFolder);

} // namespace oravel::TextPipeline
