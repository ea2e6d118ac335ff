#pragma once

#include <QString>
#include <memory>

class QLabel;

namespace oravel {

// The one line of text oravel-share shows while it works: a small window
// where a display exists, standard error otherwise.
class ShareStatusLine {
public:
    // A window only when withWindow is true (the program made a QApplication).
    explicit ShareStatusLine(bool withWindow);
    ~ShareStatusLine();
    ShareStatusLine(const ShareStatusLine &) = delete;
    ShareStatusLine &operator=(const ShareStatusLine &) = delete;

    void show();
    // Writes the failure to standard error and, with a window, shows it there
    // and returns once the user closed the window or a few seconds passed.
    void showFailure(const QString &sentence);

private:
    std::unique_ptr<QLabel> m_window;
};

} // namespace oravel
