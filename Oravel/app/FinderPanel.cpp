#include "app/FinderPanel.h"

#include <QFileInfo>
#include <QLineEdit>

namespace oravel {

FinderPanel::FinderPanel()
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setWindowTitle(QStringLiteral("Choose the file to read."));
    setLabelText(QFileDialog::Accept, QStringLiteral("Read"));
}

std::optional<QUrl> FinderPanel::chosenFile() const
{
    if (m_named)
        return m_named;
    const QList<QUrl> chosen = selectedUrls();
    if (chosen.isEmpty() || !chosen.first().isLocalFile())
        return std::nullopt;
    return chosen.first();
}

void FinderPanel::accept()
{
    m_named.reset();
    // The widgets' own field; a desktop's native dialog has none and no such trouble.
    const auto *field = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (field && !field->text().isEmpty()) {
        const QFileInfo named(directory(), field->text());
        if (named.isFile()) {
            m_named = QUrl::fromLocalFile(named.absoluteFilePath());
            QDialog::accept();
            return;
        }
    }
    QFileDialog::accept();
}

} // namespace oravel
