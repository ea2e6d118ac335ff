#pragma once

#include <QString>

namespace oravel::TextPipeline {

// Markdown's block syntax that the reading has no form of, in the forms it reads (heading,
// list and plain lines) or gone: YAML front matter at the start, the fence lines of fenced
// code, link reference definitions and thematic breaks go; a setext heading becomes a "#"
// line; reference links become inline links; footnote markers go and the footnotes follow the
// text as its last paragraphs; a list item's continuation lines join the item's line. Lines
// inside fenced code stay as written. A text without any of these comes back as the same string.
[[nodiscard]] QString markdownBlocksAsText(const QString &markdown);

} // namespace oravel::TextPipeline
