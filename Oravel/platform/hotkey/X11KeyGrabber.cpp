/*
 * Holds a desktop-wide grab of the R key with chosen modifiers and turns its X events into
 * pressed(). create() finds the connection, root window and keycode; grab() asks the server for
 * the key, and nativeEventFilter then picks out its presses and releases. m_mask must keep the
 * value used for grabbing, since release() and the filter both work from it.
 */
#include "platform/hotkey/X11KeyGrabber.h"

#include <QGuiApplication>
#include <array>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace oravel {

namespace {

constexpr xcb_keysym_t keysymR = 0x72;
// NumLock is Mod2 on every common layout.
constexpr std::array<quint16, 4> lockVariants { 0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
    XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2 };
// The lock bits are left out, so a press matches whether or not CapsLock or NumLock is on.
constexpr quint16 comparedModifiers
    = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

quint16 x11Mask(Qt::KeyboardModifiers modifiers)
{
    quint16 mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

std::optional<quint8> keycodeOf(xcb_connection_t *connection, xcb_keysym_t keysym)
{
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(connection);
    if (!symbols)
        return std::nullopt;
    // The list is allocated for the caller and ends with XCB_NO_SYMBOL; the first keycode is used,
    // and none when the layout lacks the key.
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
    std::optional<quint8> code;
    if (codes && codes[0] != XCB_NO_SYMBOL)
        code = codes[0];
    free(codes);
    xcb_key_symbols_free(symbols);
    return code;
}

} // namespace

std::unique_ptr<KeyGrabber> X11KeyGrabber::create()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return nullptr;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const std::optional<quint8> keycode = keycodeOf(connection, keysymR);
    if (!screen || !keycode)
        return nullptr;
    return std::unique_ptr<KeyGrabber>(new X11KeyGrabber(connection, screen->root, *keycode));
}

X11KeyGrabber::X11KeyGrabber(xcb_connection_t *connection, quint32 root, quint8 keycode)
    : m_connection(connection)
    , m_root(root)
    , m_keycode(keycode)
{
    // The filter stays installed for the object's whole life; m_grabbed keeps it idle while
    // nothing is grabbed.
    qGuiApp->installNativeEventFilter(this);
}

X11KeyGrabber::~X11KeyGrabber()
{
    release();
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

KeyGrabber::Result X11KeyGrabber::grab(Qt::KeyboardModifiers modifiers)
{
    // Must run before m_mask changes, because the old grabs can only be undone with the old mask.
    release();
    m_mask = x11Mask(modifiers);
    std::array<xcb_void_cookie_t, lockVariants.size()> cookies {};
    for (size_t i = 0; i < lockVariants.size(); ++i) {
        // The server matches modifiers exactly, so each lock state needs its own grab: Ctrl+Alt is
        // 0x0c, grabbed as 0x0c, 0x0e, 0x1c and 0x1e. All requests go out before the first reply
        // is awaited.
        cookies[i] = xcb_grab_key_checked(m_connection, 0, m_root, m_mask | lockVariants[i], m_keycode,
            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    Result result = Result::grabbed;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            // XCB_ACCESS means another client already grabbed this combination. If several
            // variants fail, the last error decides the result.
            result = error->error_code == XCB_ACCESS ? Result::inUse : Result::unavailable;
            free(error);
        }
    }
    // Set even after a failure, because release() does nothing without it and some of the variants
    // may have been granted.
    m_grabbed = true;
    if (result != Result::grabbed)
        release();
    return result;
}

void X11KeyGrabber::release()
{
    if (!m_grabbed)
        return;
    for (const quint16 variant : lockVariants)
        xcb_ungrab_key(m_connection, m_keycode, m_root, m_mask | variant);
    // Requests wait in xcb's buffer, so without the flush the key could stay grabbed for a while.
    xcb_flush(m_connection);
    m_grabbed = false;
    m_down = false;
}

bool X11KeyGrabber::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (!m_grabbed || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit only marks events sent by another client and is not part of the type.
    const quint8 type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
    if (key->detail != m_keycode)
        return false;
    if (type == XCB_KEY_RELEASE) {
        // The modifiers may be let go first: R's release then carries none of them.
        if (!m_down)
            return false;
        m_lastReleaseTime = key->time;
        m_down = false;
        return true;
    }
    // With NumLock on, Ctrl+Alt+R arrives with state 0x1c, which is reduced to 0x0c and matches.
    if ((key->state & comparedModifiers) != m_mask)
        return false;
    // The server's key repeat sends a release and a press with one time stamp.
    const bool repeat = m_down || key->time == m_lastReleaseTime;
    // After a release at time 5000, a press also at 5000 is a repeat and one at 5040 is new.
    // Repeats are still consumed, but emit nothing.
    m_down = true;
    if (!repeat)
        Q_EMIT pressed();
    return true;
}

} // namespace oravel
