#pragma once

#include <QFileDialog>
#include <QUrl>
#include <optional>

namespace oravel {

// The open dialog of a file-manager hand-off. Its name field reads '"' as
// quoting a list of names, so the name of a file with '"' in it (as it is
// preselected) would be split up and not found: a field that names a file
// of the folder shown exactly is taken as it stands.
class FinderPanel : public QFileDialog {
    Q_OBJECT

public:
    FinderPanel();

    // The file the user confirmed; none before that or when cancelled.
    [[nodiscard]] std::optional<QUrl> chosenFile() const;

    void accept() override;

private:
    std::optional<QUrl> m_named;
};

} // namespace oravel
