#pragma once

#include <QString>
#include <QVariantMap>

namespace oravel {

// The platform data of an org.freedesktop.Application call: the token that
// lets the receiving program raise its window (Wayland, then X11).
namespace ActivationData {

inline const QString activationTokenKey = QStringLiteral("activation-token");
inline const QString startupIdKey = QStringLiteral("desktop-startup-id");

// This process's own token, from the environment its launcher gave it.
[[nodiscard]] QVariantMap fromEnvironment();
// The token a caller passed, the Wayland one first; empty when none.
[[nodiscard]] QString tokenOf(const QVariantMap &platformData);

} // namespace ActivationData

} // namespace oravel
