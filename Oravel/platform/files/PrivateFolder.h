#pragma once

#include <QString>
#include <expected>
#include <system_error>

namespace oravel {

// Creates the folder and any missing folders above it, each new one readable
// by its owner only (0700). Fails with ENOTDIR when the path is taken by
// something other than a folder, and with ELOOP when it is a link.
[[nodiscard]] std::expected<void, std::error_code> makePrivateFolder(const QString &path);

// Takes group and other access off a folder the user owns. A folder of
// someone else fails with EPERM and stays as it is.
[[nodiscard]] std::expected<void, std::error_code> restrictToOwner(const QString &folder);

} // namespace oravel
