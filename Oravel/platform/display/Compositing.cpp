#include "platform/display/Compositing.h"

#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <string>
#include <xcb/xcb.h>

namespace oravel {

namespace {

xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atomNamed(xcb_connection_t *connection, const std::string &name, bool onlyIfExists)
{
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(connection,
        xcb_intern_atom(connection, onlyIfExists, static_cast<quint16>(name.size()), name.c_str()), nullptr);
    const xcb_atom_t found = atom ? atom->atom : xcb_atom_t { XCB_ATOM_NONE };
    std::free(atom);
    return found;
}

bool x11Composites(xcb_connection_t *connection)
{
    char *host = nullptr;
    int display = 0;
    int screen = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screen))
        std::free(host);
    else
        screen = 0;
    // The compositing manager of screen n owns "_NET_WM_CM_Sn".
    const xcb_atom_t selection = atomNamed(connection, "_NET_WM_CM_S" + std::to_string(screen), true);
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *owner
        = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return owned;
}

} // namespace

bool desktopComposites()
{
    if (!qGuiApp)
        return false;
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return true;
    xcb_connection_t *connection = x11Connection();
    return connection && x11Composites(connection);
}

void refuseCompositorShadow(QWindow &window)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return;
    const xcb_atom_t property = atomNamed(connection, "_COMPTON_SHADOW", false);
    if (property == XCB_ATOM_NONE)
        return;
    const quint32 none = 0;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
        property, XCB_ATOM_CARDINAL, 32, 1, &none);
    xcb_flush(connection);
}

} // namespace oravel
