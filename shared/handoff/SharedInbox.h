#pragma once

#include <QString>
#include <optional>

namespace oravel {

// The folder the program shares with its companion programs.
struct SharedInbox {
    static constexpr auto groupIdentifier = "group.app.oravel.shared";

    // $XDG_DATA_HOME/oravel/group.app.oravel.shared, created with mode 0700
    // when missing; nothing when it cannot be created.
    [[nodiscard]] static std::optional<QString> containerURL();
};

} // namespace oravel
