#pragma once

#include <QByteArrayView>
#include <QString>
#include <expected>
#include <sys/types.h>
#include <system_error>

namespace oravel {

// Every file the program replaces is written through here. The bytes go
// unbuffered into a new file beside the target, are flushed to the disk, and
// only then take the target's place in one rename. Any failure on the way (a
// full disk, a file-size limit, a short write) removes the new file and leaves
// the old one, or none, as it was; the error is the system's (errno values in
// std::generic_category). A link at the target is replaced, never followed.
[[nodiscard]] std::expected<void, std::error_code> writeFileAtomically(
    const QString &path, QByteArrayView bytes, mode_t permissions = 0600);

} // namespace oravel
