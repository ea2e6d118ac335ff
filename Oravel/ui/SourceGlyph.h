#pragma once

#include <QString>

namespace oravel {

struct ListeningSession;

// The image asset that shows where a reading came from in the Recent list:
// "PDFPage", "Book", "TextPage", "Clipboard" or "Web". File extensions are
// looked for in the source description and the title; the rest of the rules
// look at the source description only.
[[nodiscard]] QString sourceGlyph(const ListeningSession &session);

} // namespace oravel
