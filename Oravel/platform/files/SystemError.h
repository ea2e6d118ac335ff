#pragma once

#include <memory>
#include <system_error>

namespace oravel {

// Codes of the file layer that the user's sentences tell apart (the values follow the
// conventional Cocoa file error codes, so logs read alike on every platform).
enum class FileErrorCode {
    noSuchFile = 4,
    readUnknown = 256,
    readNoPermission = 257,
    readNoSuchFile = 260,
    readInapplicableStringEncoding = 261,
    readTooLarge = 263,
};

const std::error_category &fileErrorCategory();
std::error_code make_error_code(FileErrorCode code);

// A failure of the operating system or of a library, with the errors that caused it.
// POSIX errors use std::generic_category (errno values).
struct SystemError {
    std::error_code code;
    std::shared_ptr<const SystemError> underlying;

    static SystemError fromErrno(int error)
    {
        return { std::error_code(error, std::generic_category()), nullptr };
    }
    static SystemError of(FileErrorCode code) { return { make_error_code(code), nullptr }; }
    // A failed file read: the file layer's code, caused by the POSIX error.
    static SystemError fileRead(int error);
};

} // namespace oravel

template <> struct std::is_error_code_enum<oravel::FileErrorCode> : std::true_type {
};
