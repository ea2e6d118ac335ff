#pragma once

#include "app/ExportSavePanel.h"

namespace oravel {

// The desktop's modal save dialog, limited to MP3 files; a name typed without
// an extension gets ".mp3".
class FileDialogSavePanel final : public ExportSavePanel {
public:
    [[nodiscard]] std::optional<QString> chooseFile(const QString &proposedName) override;
};

} // namespace oravel
