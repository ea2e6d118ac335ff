#pragma once

#include "platform/async/CancellationToken.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <functional>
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

Q_SIGNALS:
    void changed();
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

// The first known answer of `source`; online when none comes within `limit`.
// `sleep` waits for a duration or until its token is cancelled.
using ProbeSleep = std::function<QCoro::Task<bool>(std::chrono::milliseconds, CancellationToken)>;
inline constexpr std::chrono::milliseconds offlineProbeLimit{2000};
QCoro::Task<bool> probeOffline(NetworkReachability &source, ProbeSleep sleep,
                               std::chrono::milliseconds limit = offlineProbeLimit);

} // namespace oravel
