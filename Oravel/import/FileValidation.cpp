#include "import/FileValidation.h"

#include "import/ImportableFileTypes.h"

#include <QFile>
#include <cerrno>
#include <sys/stat.h>

namespace oravel {

ImportResult<void> validateImportFile(const QUrl &url)
{
    const QString extension = ImportableFileTypes::lowercasedExtension(url);
    if (!ImportableFileTypes::isSupported(url))
        return std::unexpected(FileImportError::unsupported(extension));
    struct stat info { };
    if (::stat(QFile::encodeName(url.toLocalFile()).constData(), &info) != 0)
        return std::unexpected(SystemError::fileRead(errno));
    if (S_ISDIR(info.st_mode))
        return std::unexpected(FileImportError::of(FileImportError::Kind::folder));
    const bool limited
        = extension == QLatin1String("docx") || ImportableFileTypes::imageExtensions().contains(extension);
    if (limited && S_ISREG(info.st_mode) && info.st_size > importSizeLimit)
        return std::unexpected(FileImportError::tooLarge(
            extension == QLatin1String("docx") ? QStringLiteral("Word") : QStringLiteral("image"),
            importSizeLimitMegabytes));
    return {};
}

ImportResult<QByteArray> readImageFile(const QUrl &url)
{
    auto data = readBoundedFile(url.toLocalFile(), importSizeLimit);
    if (data && data->size() > importSizeLimit)
        return std::unexpected(FileImportError::tooLarge(QStringLiteral("image"), importSizeLimitMegabytes));
    return data;
}

} // namespace oravel
