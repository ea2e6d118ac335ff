#pragma once

#include <QString>

namespace oravel {

// How a companion program hands an "oravel:" URL to the program: Open of
// org.freedesktop.Application on the session bus (D-Bus activation starts an
// installed program), or the program started with the URL where nothing
// answers on the bus. The companions never open an inbox item themselves.
namespace ApplicationWake {

inline constexpr auto busName = "app.oravel.mac";
inline constexpr auto objectPath = "/app/oravel/mac";
inline constexpr auto interfaceName = "org.freedesktop.Application";

// True once the running or started program has taken the URL.
[[nodiscard]] bool open(const QString &url);

// Whether open() has anyone to ask: the bus name is owned or activatable, or
// the program is found.
[[nodiscard]] bool isReachable();

// "oravel" beside this program, else on PATH; empty when neither exists.
[[nodiscard]] QString programPath();

// "oravel://play?inbox=<id>".
[[nodiscard]] QString playURL(const QString &itemID);

} // namespace ApplicationWake

} // namespace oravel
