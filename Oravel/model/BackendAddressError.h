#pragma once

#include <QString>

namespace oravel {

// Why a typed backend address is refused; the description is the sentence
// shown under the field.
enum class BackendAddressError {
    // Not an absolute address with a host, or one with a user name, query or fragment.
    notAnAddress,
    // Neither https nor http to this computer: the bearer token would travel in the clear.
    notSecure,
};

[[nodiscard]] QString errorDescription(BackendAddressError error);

} // namespace oravel
