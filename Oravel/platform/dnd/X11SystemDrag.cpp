#include "platform/dnd/X11SystemDrag.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace oravel {

namespace {

quint32 internAtom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply
        = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const quint32 atom = reply ? reply->atom : quint32 { XCB_ATOM_NONE };
    std::free(reply);
    return atom;
}

} // namespace

std::unique_ptr<SystemDrag> X11SystemDrag::create()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return nullptr;
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_xfixes_id);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!extension || !extension->present || !screen)
        return nullptr;
    // The server answers selection events only to a client that said its version.
    std::free(xcb_xfixes_query_version_reply(connection,
        xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
    const Atoms atoms { internAtom(connection, "XdndSelection"), internAtom(connection, "XdndTypeList"),
        internAtom(connection, "text/uri-list") };
    if (atoms.selection == XCB_ATOM_NONE)
        return nullptr;
    xcb_xfixes_select_selection_input(
        connection, screen->root, atoms.selection, XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    xcb_flush(connection);
    return std::unique_ptr<SystemDrag>(
        new X11SystemDrag(connection, screen->root, extension->first_event, atoms));
}

X11SystemDrag::X11SystemDrag(xcb_connection_t *connection, quint32 root, quint8 firstEvent, Atoms atoms)
    : m_connection(connection)
    , m_root(root)
    , m_firstEvent(firstEvent)
    , m_atoms(atoms)
{
    qGuiApp->installNativeEventFilter(this);
}

X11SystemDrag::~X11SystemDrag()
{
    if (!qGuiApp)
        return;
    qGuiApp->removeNativeEventFilter(this);
    xcb_xfixes_select_selection_input(m_connection, m_root, m_atoms.selection, 0);
    xcb_flush(m_connection);
}

bool X11SystemDrag::offersFileList() const
{
    xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_atoms.selection), nullptr);
    const xcb_window_t window = owner ? owner->owner : xcb_window_t { XCB_WINDOW_NONE };
    std::free(owner);
    if (window == XCB_WINDOW_NONE)
        return false;
    // Sources name their types here when they offer more than three (most
    // toolkits always do); a source that names them only to the drop target
    // is not seen.
    xcb_get_property_reply_t *types = xcb_get_property_reply(m_connection,
        xcb_get_property(m_connection, 0, window, m_atoms.typeList, XCB_ATOM_ATOM, 0, 1024), nullptr);
    bool offered = false;
    if (types && types->format == 32) {
        const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(types));
        const int count = xcb_get_property_value_length(types) / 4;
        for (int i = 0; i < count && !offered; ++i)
            offered = atoms[i] == m_atoms.uriList;
    }
    std::free(types);
    return offered;
}

bool X11SystemDrag::leftButtonDown() const
{
    xcb_query_pointer_reply_t *pointer
        = xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr);
    const bool down = pointer && (pointer->mask & XCB_BUTTON_MASK_1);
    std::free(pointer);
    return down;
}

bool X11SystemDrag::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != m_firstEvent + XCB_XFIXES_SELECTION_NOTIFY)
        return false;
    const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
    if (notify->selection != m_atoms.selection)
        return false;
    ++m_changeCount;
    Q_EMIT changed();
    return false;
}

} // namespace oravel
