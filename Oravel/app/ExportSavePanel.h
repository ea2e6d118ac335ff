#pragma once

#include <QString>
#include <optional>

namespace oravel {

// Asks the user where to save an exported MP3 file.
class ExportSavePanel {
public:
    virtual ~ExportSavePanel() = default;

    // The chosen file's path, or none when the user cancelled. Blocks until
    // the user has decided.
    [[nodiscard]] virtual std::optional<QString> chooseFile(const QString &proposedName) = 0;
};

} // namespace oravel
