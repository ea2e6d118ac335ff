/*
 * Turns whatever an import failed with into one sentence for the user. A failure of the import's
 * own kind describes itself, a described error gives its stored text, and a system error is
 * searched along its chain of causes for a code that has a sentence. When none of these yields
 * anything, a general sentence about a damaged file is returned.
 */
#include "model/FileImportError.h"

#include "model/ImportFailure.h"

#include <QStringList>
#include <cerrno>

namespace oravel {

namespace {

// Starts with a space because it is appended straight after a complete sentence.
const QString tryOtherKinds
    = QStringLiteral(" Try a Word (.docx), PDF, RTF, text, Markdown, or supported image file.");

// The extension is expected in lower case and without its dot: "docm" gets the Word advice, and
// "pages" becomes ".PAGES files aren’t supported." followed by the other kinds.
QString unsupportedDescription(const QString &extension)
{
    static const QStringList wordFormats
        = { QStringLiteral("doc"), QStringLiteral("docm"), QStringLiteral("dot"), QStringLiteral("dotm") };
    if (wordFormats.contains(extension))
        return QStringLiteral(
            "This Word format isn’t supported. Save an unprotected .docx copy in Word, then try again.");
    if (extension.isEmpty())
        return QStringLiteral("This file type isn’t supported.") + tryOtherKinds;
    return u'.' + extension.toUpper() + QStringLiteral(" files aren’t supported.") + tryOtherKinds;
}

// Returns nothing for a code without a sentence of its own, which lets the caller go on to the
// underlying cause.
std::optional<QString> sentenceForSystemError(const std::error_code &code)
{
    // Numeric values mean something only within their category, so errno values are compared only
    // for the generic and system categories.
    const bool posix
        = code.category() == std::generic_category() || code.category() == std::system_category();
    const bool file = code.category() == fileErrorCategory();
    if ((file && code.value() == int(FileErrorCode::readNoPermission))
        || (posix && (code.value() == EPERM || code.value() == EACCES)))
        return QStringLiteral(
            "Oravel doesn’t have permission to open this file. In your file manager, choose Open "
            "With → Oravel, or select the file again.");
    // Past this point only file error codes are left to translate; the cast below would misread a
    // number from another category.
    if (!file)
        return std::nullopt;
    switch (FileErrorCode(code.value())) {
    case FileErrorCode::readTooLarge:
        return QStringLiteral("This file is too large to open on this device. Try a smaller file.");
    case FileErrorCode::noSuchFile:
    case FileErrorCode::readNoSuchFile:
        return QStringLiteral(
            "This file isn’t available on this computer. Download it from your cloud drive or "
            "locate it in your file manager, then try again.");
    case FileErrorCode::readInapplicableStringEncoding:
        return QStringLiteral("This text file uses an unsupported encoding. Save it as UTF-8 text, PDF, or "
                              "DOCX, then try again.");
    // Other file codes are left to the cause beneath them or to the general sentence.
    default:
        return std::nullopt;
    }
}

} // namespace

QString FileImportError::errorDescription() const
{
    switch (kind) {
    case Kind::unsupported:
        return unsupportedDescription(extension);
    case Kind::tooLarge:
        // With "Word" and 25 this reads "This Word file is too large. The file-size limit is 25
        // MB." and then the advice to split it.
        return QStringLiteral("This ") + formatName
            + QStringLiteral(" file is too large. The file-size limit is ") + QString::number(limitMegabytes)
            + QStringLiteral(" MB. Split it into smaller files and try again.");
    case Kind::folder:
        return QStringLiteral("Folders can’t be read. Drop an individual document instead.");
    case Kind::unreadablePDF:
        return QStringLiteral(
            "This PDF couldn’t be read. It may be damaged or incomplete. Try re-saving it as a new PDF.");
    case Kind::unreadableImage:
        return QStringLiteral(
            "This image couldn’t be read. It may be damaged or saved in an unsupported format. "
            "Try saving a new PNG or JPEG copy.");
    case Kind::pdfWithoutText:
        return QStringLiteral(
            "This PDF has no selectable text. If it’s a scan, try importing its pages as images.");
    case Kind::passwordProtectedPDF:
        return QStringLiteral("This PDF is password-protected. Save an unlocked copy, then try again.");
    }
    return {};
}

QString FileImportError::userMessage(const ImportFailure &failure)
{
    if (const auto *own = std::get_if<FileImportError>(&failure.error))
        return own->errorDescription();
    if (const auto *described = std::get_if<DescribedError>(&failure.error)) {
        // An empty description falls through to the general sentence, so the user is not shown a
        // blank message.
        if (!described->description.isEmpty())
            return described->description;
    }
    if (const auto *system = std::get_if<SystemError>(&failure.error)) {
        // The error itself and at most five of the errors that caused it.
        const SystemError *level = system;
        // The outermost error is tried first, so its sentence wins over that of a deeper cause.
        // The depth limit bounds the walk however long the chain is.
        for (int depth = 0; level && depth < 6; ++depth, level = level->underlying.get()) {
            if (auto sentence = sentenceForSystemError(level->code))
                return *sentence;
        }
    }
    return QStringLiteral(
        "This file couldn’t be read. It may be damaged or incomplete. Open it in its original app "
        "and save a new copy.");
}

} // namespace oravel
