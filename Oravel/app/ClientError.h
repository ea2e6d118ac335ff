#pragma once

#include "accounts/AuthStore.h"
#include "backend/BackendError.h"
#include "platform/async/CancellationToken.h"

#include <variant>

namespace oravel {

// Why a backend client could not be made, or a cloud step that needed one failed.
using ClientError = std::variant<BackendError, AuthStore::AuthError, Cancelled>;

} // namespace oravel
