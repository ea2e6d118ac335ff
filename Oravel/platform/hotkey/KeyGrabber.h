#pragma once

#include <QObject>

namespace oravel {

// A desktop-wide grab of one key combination with the R key: every press,
// whichever window has the focus, is reported once (key repeats are not).
class KeyGrabber : public QObject {
    Q_OBJECT

public:
    enum class Result {
        grabbed,
        inUse, // another program holds the combination
        unavailable, // the desktop offers no grab (Wayland, no display)
    };

    using QObject::QObject;

    // Replaces any earlier grab.
    virtual Result grab(Qt::KeyboardModifiers modifiers) = 0;
    virtual void release() = 0;

Q_SIGNALS:
    void pressed();
};

} // namespace oravel
