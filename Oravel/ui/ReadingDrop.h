#pragma once

#include <QString>
#include <QUrl>

class QMimeData;

namespace oravel {

// What a drop can start: the intake operations of the central state.
class ReadingIntake {
public:
    virtual ~ReadingIntake() = default;
    virtual void openFile(const QUrl &url) = 0;
    virtual void openLink(const QUrl &url) = 0;
    virtual void startReading(const QString &text, const QString &sourceDescription) = 0;
    virtual void setStatusMessage(const QString &message) = 0;
};

// Everything dropped onto the main window ("reader-window") or a drop zone
// ("drop-zone"): a file first, then a link, then text. Returns whether the
// drop was taken; what cannot be used ends as the status message.
bool handleReadingDrop(const QMimeData &data, ReadingIntake &intake, const QString &origin);

} // namespace oravel
