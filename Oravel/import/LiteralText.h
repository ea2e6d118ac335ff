#pragma once

#include <QString>
#include <QStringView>

namespace oravel::TextPipeline {

// Text of a document that is not Markdown (PDF, RTF), prepared so that the reading keeps
// every character as it stands: inline syntax characters get a backslash, while the
// line-start forms the reading knows (headings, list markers) keep working.
[[nodiscard]] QString literalDocumentText(QStringView text);

} // namespace oravel::TextPipeline
