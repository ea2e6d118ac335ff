#include "ui/SourceGlyph.h"

#include "model/ListeningSession.h"

#include <array>

namespace oravel {

namespace {

struct ExtensionGlyph {
    QLatin1StringView extension;
    QLatin1StringView glyph;
};

// In order: the first extension found wins.
constexpr std::array extensionGlyphs {
    ExtensionGlyph { QLatin1StringView(".pdf"), QLatin1StringView("PDFPage") },
    ExtensionGlyph { QLatin1StringView(".epub"), QLatin1StringView("Book") },
    ExtensionGlyph { QLatin1StringView(".md"), QLatin1StringView("TextPage") },
    ExtensionGlyph { QLatin1StringView(".markdown"), QLatin1StringView("TextPage") },
    ExtensionGlyph { QLatin1StringView(".txt"), QLatin1StringView("TextPage") },
};

// A file name at the end of either text, or followed by more words in the source.
bool namesExtension(const QString &source, const QString &title, QLatin1StringView extension)
{
    return source.endsWith(extension) || title.endsWith(extension)
        || source.contains(extension + QLatin1Char(' '));
}

} // namespace

QString sourceGlyph(const ListeningSession &session)
{
    const QString source = session.sourceDescription.toLower();
    const QString title = session.title.toLower();
    for (const ExtensionGlyph &entry : extensionGlyphs) {
        if (namesExtension(source, title, entry.extension))
            return entry.glyph;
    }
    if (source.contains(QLatin1StringView("clipboard")))
        return QStringLiteral("Clipboard");
    if (source.startsWith(QLatin1StringView("http")))
        return QStringLiteral("Web");
    if (source.contains(QLatin1Char(' ')))
        return QStringLiteral("TextPage");
    if (source.contains(QLatin1Char('.')))
        return QStringLiteral("Web");
    return QStringLiteral("TextPage");
}

} // namespace oravel
