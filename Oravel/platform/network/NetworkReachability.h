#pragma once

#include <QObject>
#include <optional>

namespace oravel {

// What the machine knows of its network path. Main thread only.
class NetworkReachability : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // True when the path is known to be unusable, false when known to be usable,
    // none while nothing is known.
    [[nodiscard]] virtual std::optional<bool> offline() const = 0;
};

// Over QNetworkInformation, whose default backend (NetworkManager on Debian) is
// loaded once. Disconnected and local-only count as offline; no backend, or a
// backend that knows nothing, leaves the answer open.
class SystemNetworkReachability final : public NetworkReachability {
    Q_OBJECT
public:
    explicit SystemNetworkReachability(QObject *parent = nullptr);
    [[nodiscard]] std::optional<bool> offline() const override;
};

// Whether `source` knows the path to be unusable, answered at once: while
// nothing is known the answer is online, so that nobody waits on a machine
// whose network state is not reported (a cloud call then fails as a network
// failure would).
[[nodiscard]] bool probeOffline(const NetworkReachability &source);

} // namespace oravel
