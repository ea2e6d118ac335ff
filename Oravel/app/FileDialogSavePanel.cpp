#include "app/FileDialogSavePanel.h"

#include <QFileDialog>

namespace oravel {

std::optional<QString> FileDialogSavePanel::chooseFile(const QString &proposedName)
{
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setMimeTypeFilters({ QStringLiteral("audio/mpeg") });
    dialog.setDefaultSuffix(QStringLiteral("mp3"));
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    return chosen.first();
}

} // namespace oravel
