#include "import/ImageSlot.h"

#include <QHashFunctions>

namespace oravel::ImagePipeline {

QString rawValue(Source source)
{
    switch (source) {
    case Source::html:
        return QStringLiteral("html");
    case Source::markdown:
        return QStringLiteral("markdown");
    case Source::epub:
        return QStringLiteral("epub");
    case Source::pdf:
        return QStringLiteral("pdf");
    case Source::imageFile:
        return QStringLiteral("imageFile");
    case Source::clipboard:
        return QStringLiteral("clipboard");
    case Source::unknown:
        return QStringLiteral("unknown");
    }
    Q_UNREACHABLE();
    return {};
}

QString rawValue(DiscardReason reason)
{
    switch (reason) {
    case DiscardReason::explicitEmptyAlt:
        return QStringLiteral("explicitEmptyAlt");
    case DiscardReason::presentationRole:
        return QStringLiteral("presentationRole");
    case DiscardReason::ariaHidden:
        return QStringLiteral("ariaHidden");
    case DiscardReason::tooSmall:
        return QStringLiteral("tooSmall");
    case DiscardReason::extremeAspectRatio:
        return QStringLiteral("extremeAspectRatio");
    case DiscardReason::decorativeFilename:
        return QStringLiteral("decorativeFilename");
    }
    Q_UNREACHABLE();
    return {};
}

size_t qHash(Source source, size_t seed)
{
    return ::qHash(int(source), seed);
}

size_t qHash(DiscardReason reason, size_t seed)
{
    return ::qHash(int(reason), seed);
}

} // namespace oravel::ImagePipeline
