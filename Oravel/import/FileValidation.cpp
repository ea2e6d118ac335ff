#include "import/FileValidation.h"

#include <QFile>
#include <cerrno>
#include <sys/stat.h>

namespace oravel {

ImportResult<ImportableFileTypes::FileKind> validateImportFile(const QUrl &url)
{
    using ImportableFileTypes::FileKind;
    const FileKind kind = ImportableFileTypes::fileKind(url);
    if (kind == FileKind::unsupported)
        return std::unexpected(FileImportError::unsupported(ImportableFileTypes::lowercasedExtension(url)));
    struct stat info { };
    if (::stat(QFile::encodeName(url.toLocalFile()).constData(), &info) != 0)
        return std::unexpected(SystemError::fileRead(errno));
    if (S_ISDIR(info.st_mode))
        return std::unexpected(FileImportError::of(FileImportError::Kind::folder));
    const bool limited = kind == FileKind::docx || kind == FileKind::image;
    if (limited && S_ISREG(info.st_mode) && info.st_size > importSizeLimit)
        return std::unexpected(FileImportError::tooLarge(
            kind == FileKind::docx ? QStringLiteral("Word") : QStringLiteral("image"),
            importSizeLimitMegabytes));
    return kind;
}

ImportResult<QByteArray> readImageFile(const QUrl &url)
{
    auto data = readBoundedFile(url.toLocalFile(), importSizeLimit);
    if (data && data->size() > importSizeLimit)
        return std::unexpected(FileImportError::tooLarge(QStringLiteral("image"), importSizeLimitMegabytes));
    return data;
}

} // namespace oravel
