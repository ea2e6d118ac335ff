#pragma once

#include "platform/hotkey/KeyGrabber.h"

#include <QAbstractNativeEventFilter>
#include <memory>

struct xcb_connection_t;

namespace oravel {

// The R key grabbed on the X11 root window through the program's own xcb
// connection, with and without NumLock and CapsLock. Its events come through
// Qt's native event filter on the main thread.
class X11KeyGrabber final : public KeyGrabber, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // Nothing where the program does not run on X11.
    [[nodiscard]] static std::unique_ptr<KeyGrabber> create();
    ~X11KeyGrabber() override;

    Result grab(Qt::KeyboardModifiers modifiers) override;
    void release() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    X11KeyGrabber(xcb_connection_t *connection, quint32 root, quint8 keycode);

    xcb_connection_t *m_connection;
    quint32 m_root;
    quint8 m_keycode;
    quint16 m_mask = 0;
    bool m_grabbed = false;
    quint32 m_lastReleaseTime = 0;
    bool m_down = false;
};

} // namespace oravel
