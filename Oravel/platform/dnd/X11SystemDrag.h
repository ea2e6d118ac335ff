#pragma once

#include "platform/dnd/SystemDrag.h"

#include <QAbstractNativeEventFilter>
#include <memory>

struct xcb_connection_t;

namespace oravel {

// Drags on X11: XFixes reports each new owner of XdndSelection (a drag
// starting in any program); the owner's XdndTypeList says what it offers.
class X11SystemDrag final : public SystemDrag, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // Nothing where the program does not run on X11 or the server lacks XFixes.
    [[nodiscard]] static std::unique_ptr<SystemDrag> create();
    ~X11SystemDrag() override;

    [[nodiscard]] quint64 changeCount() const override { return m_changeCount; }
    [[nodiscard]] bool offersFileList() const override;
    [[nodiscard]] bool leftButtonDown() const override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Atoms {
        quint32 selection;
        quint32 typeList;
        quint32 uriList;
    };
    X11SystemDrag(xcb_connection_t *connection, quint32 root, quint8 firstEvent, Atoms atoms);

    xcb_connection_t *m_connection;
    quint32 m_root;
    quint8 m_firstEvent;
    Atoms m_atoms;
    quint64 m_changeCount = 0;
};

} // namespace oravel
