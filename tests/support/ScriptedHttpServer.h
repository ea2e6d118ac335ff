#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

class QTcpSocket;

namespace oravel::test {

// A small HTTP/1.1 server on 127.0.0.1 that answers each path from a script:
// delayed, streamed (chunked or not), stalled or cut off replies, and a record
// of every request it got. Lives on the test's main thread.
class ScriptedHttpServer : public QObject {
    Q_OBJECT
public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    struct Step {
        QByteArray bytes;
        std::chrono::milliseconds delay { 0 }; // before these bytes
    };

    struct Response {
        enum class End { complete, stall, cutOff, reset };

        int status = 200;
        Headers headers;
        QList<Step> body;
        bool chunked = false; // one chunk per step
        // stall: the body never ends; cutOff: the connection closes before it
        // does; reset: the connection is reset before any byte of the reply.
        End end = End::complete;
        std::chrono::milliseconds headDelay { 0 };

        static Response json(int status, const QByteArray &body);
        static Response json(int status, const QJsonObject &body);
        // One record per step, each after `gap`, chunked, as "application/x-ndjson".
        static Response ndjson(const QList<QByteArray> &records, std::chrono::milliseconds gap = {});
        static Response withBody(int status, const QByteArray &contentType, const QByteArray &body);
        static Response reset();
    };

    struct Request {
        int order = 0;
        QByteArray method;
        QByteArray path;
        Headers headers;
        QByteArray body;

        [[nodiscard]] std::optional<QByteArray> header(QByteArrayView name) const;
        [[nodiscard]] QJsonObject json() const;
    };

    explicit ScriptedHttpServer(QObject *parent = nullptr);
    ~ScriptedHttpServer() override;

    // "http://127.0.0.1:<port>"
    [[nodiscard]] QUrl baseUrl() const;

    // Served once each, in order, for requests to `path` ("/v1/stream-tts").
    void enqueue(const QByteArray &path, Response response);
    // Served for `path` whenever its queue is empty; without one, 404.
    void setDefault(const QByteArray &path, Response response);

    [[nodiscard]] const QList<Request> &requests() const { return m_requests; }
    [[nodiscard]] QList<Request> requests(const QByteArray &path) const;
    [[nodiscard]] int openConnections() const { return m_openConnections; }

Q_SIGNALS:
    void requestReceived(const oravel::test::ScriptedHttpServer::Request &request);

private:
    struct Connection;

    void accept();
    void readFrom(QTcpSocket *socket);
    void serve(QTcpSocket *socket, const Request &request);
    void send(QTcpSocket *socket, Response response);
    void sendStep(QTcpSocket *socket, std::shared_ptr<Response> response, qsizetype index);
    Response responseFor(const QByteArray &path);

    QTcpServer m_server;
    QHash<QByteArray, QList<Response>> m_queued;
    QHash<QByteArray, Response> m_defaults;
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    int m_openConnections = 0;
};

} // namespace oravel::test
