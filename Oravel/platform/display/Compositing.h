#pragma once

class QWindow;

namespace oravel {

// Whether a compositor draws the desktop now, so that a window's transparent
// pixels show what lies behind it rather than black: always on Wayland; on X11
// while some program owns the screen's compositing manager selection. Asked
// each time a window that depends on it is shown, as a compositor may start
// or stop while the program runs.
[[nodiscard]] bool desktopComposites();

// Asks an X11 compositor that gives windows shadows of its own (picom,
// compton) to give none to a window that draws its own soft shadow in a
// transparent edge: the compositor's would show as a box round that edge.
// Makes the native window; nothing elsewhere.
void refuseCompositorShadow(QWindow &window);

} // namespace oravel
