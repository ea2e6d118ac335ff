#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace oravel {

// The desktop's own keyboard-shortcut settings, where the user binds the
// Read Selection command: a fixed program and arguments per desktop.
struct KeyboardSettingsPane {
    QString program;
    QStringList arguments;

    // For a value of XDG_CURRENT_DESKTOP (a colon-separated list); none for a
    // desktop without a known pane.
    [[nodiscard]] static std::optional<KeyboardSettingsPane> forDesktop(const QString &currentDesktop);
    // For the session this process runs in.
    [[nodiscard]] static std::optional<KeyboardSettingsPane> current();

    // Starts the pane as its own process; false when it could not be started.
    [[nodiscard]] bool open() const;

    friend bool operator==(const KeyboardSettingsPane &, const KeyboardSettingsPane &) = default;
};

} // namespace oravel
