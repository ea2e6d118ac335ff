#include "platform/network/NetworkReachability.h"

#include <QNetworkInformation>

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
    (void)systemInformation(); // the backend is loaded with the first instance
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

bool probeOffline(const NetworkReachability &source)
{
    return source.offline().value_or(false);
}

} // namespace oravel
