#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QNetworkReply>

namespace oravel {

// A request body that can be read once. Qt's HTTP channel sends a request
// again, on a new connection, when the first one closes before any byte of
// the reply; it rewinds the body to do so. This body refuses to rewind, so
// the reply fails instead and the request is sent exactly once.
class SingleSendBody final : public QIODevice {
    Q_OBJECT
public:
    explicit SingleSendBody(QByteArray data, QObject *parent = nullptr);

    [[nodiscard]] bool isSequential() const override { return false; }
    [[nodiscard]] qint64 size() const override { return m_data.size(); }
    // Only while nothing has been read.
    bool reset() override;
    // Only to where it stands.
    bool seek(qint64 position) override;

    // The reply's error, a refused resend read as what caused it: the
    // connection closed before the reply.
    [[nodiscard]] static QNetworkReply::NetworkError errorOf(const QNetworkReply &reply);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
};

} // namespace oravel
