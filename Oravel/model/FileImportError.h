#pragma once

#include <QString>

namespace oravel {

struct ImportFailure;

// Import failures the user can act on; the description is the sentence shown to the user.
struct FileImportError {
    enum class Kind {
        unsupported,
        tooLarge,
        folder,
        unreadablePDF,
        unreadableImage,
        pdfWithoutText,
        passwordProtectedPDF
    };

    Kind kind = Kind::unsupported;
    QString extension; // unsupported: lower-case, may be empty
    QString formatName; // tooLarge: "Word" or "image"
    int limitMegabytes = 0;

    static FileImportError unsupported(const QString &extension)
    {
        return { Kind::unsupported, extension, {}, 0 };
    }
    static FileImportError tooLarge(const QString &formatName, int limitMegabytes)
    {
        return { Kind::tooLarge, {}, formatName, limitMegabytes };
    }
    static FileImportError of(Kind kind) { return { kind, {}, {}, 0 }; }

    [[nodiscard]] QString errorDescription() const;

    // One sentence for whatever an import step failed with.
    static QString userMessage(const ImportFailure &failure);

    bool operator==(const FileImportError &) const = default;
};

// The size limit of Word files, image files and images taken from documents (25 MiB).
inline constexpr qint64 importSizeLimit = 26'214'400;
inline constexpr int importSizeLimitMegabytes = 25;

} // namespace oravel
