#pragma once

#include <QString>
#include <QStringView>

namespace oravel::TextPipeline {

// Markdown as a renderer shows it: HTML comments, declarations and raw tags other than img
// go (a closing block tag leaves a paragraph break, <br> a space), and character references
// become their characters (escaped where they would read as syntax). Code spans and fenced
// code blocks stay as written.
[[nodiscard]] QString dropMarkdownRawHtml(const QString &markdown);

} // namespace oravel::TextPipeline
