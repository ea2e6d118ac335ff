#include "platform/network/NetworkReachability.h"

#include <QNetworkInformation>
#include <QPointer>

#include <memory>

namespace oravel {

namespace {

QNetworkInformation *systemInformation()
{
    static const bool loaded = QNetworkInformation::loadDefaultBackend();
    return loaded ? QNetworkInformation::instance() : nullptr;
}

} // namespace

SystemNetworkReachability::SystemNetworkReachability(QObject *parent)
    : NetworkReachability(parent)
{
    if (QNetworkInformation *information = systemInformation())
        connect(information, &QNetworkInformation::reachabilityChanged, this, &NetworkReachability::changed);
}

std::optional<bool> SystemNetworkReachability::offline() const
{
    const QNetworkInformation *information = systemInformation();
    if (!information)
        return std::nullopt;
    switch (information->reachability()) {
    case QNetworkInformation::Reachability::Unknown:
        return std::nullopt;
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
        return true;
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        return false;
    }
    return std::nullopt;
}

QCoro::Task<bool> probeOffline(NetworkReachability &source, ProbeSleep sleep, std::chrono::milliseconds limit)
{
    if (const auto known = source.offline())
        co_return std::move(*known);
    // The first report that knows something ends the wait; later ones change nothing.
    struct Wait {
        std::optional<bool> answer;
        CancellationSource wake;
    };
    auto wait = std::make_shared<Wait>();
    QPointer<NetworkReachability> watched(&source);
    const QMetaObject::Connection connection
        = QObject::connect(&source, &NetworkReachability::changed, &source, [wait, watched] {
              if (wait->answer || !watched)
                  return;
              wait->answer = watched->offline();
              if (wait->answer)
                  wait->wake.cancel();
          });
    co_await sleep(limit, wait->wake.token());
    if (watched)
        QObject::disconnect(connection);
    co_return wait->answer.value_or(false);
}

} // namespace oravel
