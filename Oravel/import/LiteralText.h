#pragma once

#include <QString>
#include <QStringView>

namespace oravel::TextPipeline {

// Whether a "#" at the start of a line marks a heading: the RTF reader writes its headings so,
// while in PDF text it is a character of the text.
enum class HeadingMarks { heading, text };

// Text of a document that is not Markdown (PDF, RTF), prepared so that the reading keeps
// every character as it stands: inline syntax characters get a backslash, while the
// line-start forms the reading knows (list markers, headings unless told) keep working.
[[nodiscard]] QString literalDocumentText(QStringView text, HeadingMarks marks = HeadingMarks::heading);

} // namespace oravel::TextPipeline
