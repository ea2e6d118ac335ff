/*
 * Translates the errno of a failed read into the file layer's own codes and gives those codes
 * their texts. SystemError::fileRead picks the code and keeps the errno as the underlying error,
 * so the detail survives the coarser code.
 */
#include "platform/files/SystemError.h"

#include <cerrno>
#include <string>

namespace oravel {

namespace {

class FileErrorCategory final : public std::error_category {
public:
    const char *name() const noexcept override { return "file"; }
    std::string message(int code) const override
    {
        switch (FileErrorCode(code)) {
        case FileErrorCode::noSuchFile:
        case FileErrorCode::readNoSuchFile:
            return "no such file";
        case FileErrorCode::readNoPermission:
            return "no permission to read";
        case FileErrorCode::readInapplicableStringEncoding:
            return "text is not in the expected encoding";
        case FileErrorCode::readTooLarge:
            return "file too large to read";
        case FileErrorCode::readUnknown:
            break;
        }
        // Also reached by numbers outside the enum, since an error_code can carry any int.
        return "file could not be read";
    }
};

} // namespace

const std::error_category &fileErrorCategory()
{
    // Categories compare by address, so all codes must share this one instance.
    static const FileErrorCategory category;
    return category;
}

std::error_code make_error_code(FileErrorCode code)
{
    return { int(code), fileErrorCategory() };
}

SystemError SystemError::fileRead(int error)
{
    // Errors not listed below, such as EIO, stay readUnknown. ENOTDIR counts as a missing file
    // because part of the path is not a folder.
    FileErrorCode code = FileErrorCode::readUnknown;
    if (error == ENOENT || error == ENOTDIR)
        code = FileErrorCode::readNoSuchFile;
    else if (error == EACCES || error == EPERM)
        code = FileErrorCode::readNoPermission;
    else if (error == EFBIG)
        code = FileErrorCode::readTooLarge;
    return { make_error_code(code), std::make_shared<const SystemError>(fromErrno(error)) };
}

} // namespace oravel
