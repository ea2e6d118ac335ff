#pragma once

#include "AppStateFixture.h"
#include "ui/DesktopAppearance.h"
#include "ui/MainWindowController.h"
#include "ui/Theme.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

namespace oravel::test {

// The window the program opens, from its source, bound to the central state
// on fakes as the program binds it.
class MainWindowFixture : public AppStateFixture {
protected:
    MainWindowFixture();
    ~MainWindowFixture() override;

    // Makes the state if there is none, opens the window (with any further
    // properties) and waits for the library.
    void open(const QVariantMap &extra = {});
    // A visible item by objectName through the visual tree, where delegates and popups live.
    [[nodiscard]] QQuickItem *item(const char *name, QQuickItem *root = nullptr) const;
    // Whether the window can be drawn as it stands: its scene at the window's
    // size, which is the size its content asks for where it says one (the
    // popover), laid out, and no image still loading.
    [[nodiscard]] static bool isSettled(const QQuickWindow &shown);

    DesktopAppearance desktop;
    Theme theme;
    QQmlEngine engine;
    std::unique_ptr<MainWindowController> controller;
    std::unique_ptr<QQuickWindow> window;
};

} // namespace oravel::test
