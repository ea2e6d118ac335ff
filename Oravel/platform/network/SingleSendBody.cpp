#include "platform/network/SingleSendBody.h"

#include <algorithm>
#include <cstring>

namespace oravel {

SingleSendBody::SingleSendBody(QByteArray data, QObject *parent)
    : QIODevice(parent)
    , m_data(std::move(data))
{
    open(QIODevice::ReadOnly);
}

bool SingleSendBody::reset()
{
    return pos() == 0 && QIODevice::reset();
}

bool SingleSendBody::seek(qint64 position)
{
    return position == pos() && QIODevice::seek(position);
}

qint64 SingleSendBody::readData(char *data, qint64 maxSize)
{
    const qint64 count = std::min(maxSize, m_data.size() - pos());
    std::memcpy(data, m_data.constData() + pos(), static_cast<std::size_t>(count));
    return count;
}

QNetworkReply::NetworkError SingleSendBody::errorOf(const QNetworkReply &reply)
{
    return reply.error() == QNetworkReply::ContentReSendError ? QNetworkReply::RemoteHostClosedError
                                                              : reply.error();
}

} // namespace oravel
