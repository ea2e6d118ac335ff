#include "support/ScriptedHttpServer.h"

#include <QJsonDocument>
#include <QTcpSocket>
#include <QTimer>

namespace oravel::test {
namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

ScriptedHttpServer::Response ScriptedHttpServer::Response::withBody(
    int status, const QByteArray &contentType, const QByteArray &body)
{
    Response response;
    response.status = status;
    response.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", contentType));
    response.body.append(Step { body, {} });
    return response;
}

ScriptedHttpServer::Response ScriptedHttpServer::Response::json(int status, const QByteArray &body)
{
    return withBody(status, "application/json", body);
}

ScriptedHttpServer::Response ScriptedHttpServer::Response::json(int status, const QJsonObject &body)
{
    return json(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

ScriptedHttpServer::Response ScriptedHttpServer::Response::ndjson(
    const QList<QByteArray> &records, std::chrono::milliseconds gap)
{
    Response response;
    response.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/x-ndjson"));
    response.chunked = true;
    for (const QByteArray &record : records)
        response.body.append(Step { QByteArray(record + "\n"), gap });
    return response;
}

ScriptedHttpServer::Response ScriptedHttpServer::Response::reset()
{
    Response response;
    response.end = End::reset;
    return response;
}

std::optional<QByteArray> ScriptedHttpServer::Request::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

QJsonObject ScriptedHttpServer::Request::json() const
{
    return QJsonDocument::fromJson(body).object();
}

ScriptedHttpServer::ScriptedHttpServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedHttpServer::accept);
    m_server.listen(QHostAddress::LocalHost, 0);
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    m_server.close();
}

QUrl ScriptedHttpServer::baseUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(m_server.serverPort());
    return url;
}

void ScriptedHttpServer::enqueue(const QByteArray &path, Response response)
{
    m_queued[path].append(std::move(response));
}

void ScriptedHttpServer::setDefault(const QByteArray &path, Response response)
{
    m_defaults.insert(path, std::move(response));
}

QList<ScriptedHttpServer::Request> ScriptedHttpServer::requests(const QByteArray &path) const
{
    QList<Request> matching;
    for (const Request &request : m_requests) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

void ScriptedHttpServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        ++m_openConnections;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            --m_openConnections;
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

// Collects one request (head and Content-Length body), then answers it.
void ScriptedHttpServer::readFrom(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer.append(socket->readAll());
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    Request request;
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({ name, value });
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    if (buffer.size() < headEnd + 4 + contentLength)
        return;
    request.body = buffer.mid(headEnd + 4, contentLength);
    buffer.clear();
    request.order = static_cast<int>(m_requests.size());
    m_requests.append(request);
    Q_EMIT requestReceived(request);
    serve(socket, request);
}

ScriptedHttpServer::Response ScriptedHttpServer::responseFor(const QByteArray &path)
{
    auto queued = m_queued.find(path);
    if (queued != m_queued.end() && !queued->isEmpty())
        return queued->takeFirst();
    return m_defaults.value(path, Response::json(404, QByteArray("{\"error\":\"not_found\"}")));
}

void ScriptedHttpServer::serve(QTcpSocket *socket, const Request &request)
{
    Response response = responseFor(request.path);
    QTimer::singleShot(response.headDelay, socket,
        [this, socket, response = std::move(response)]() mutable { send(socket, std::move(response)); });
}

void ScriptedHttpServer::send(QTcpSocket *socket, Response response)
{
    if (response.end == Response::End::reset) {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        socket->abort();
        return;
    }
    QByteArray head
        = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    if (response.chunked) {
        head += "Transfer-Encoding: chunked\r\n";
    } else {
        qsizetype length = 0;
        for (const Step &step : response.body)
            length += step.bytes.size();
        // A cut-off reply promises more than it sends.
        if (response.end == Response::End::cutOff)
            length += 100;
        if (response.end != Response::End::stall)
            head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    }
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    sendStep(socket, std::make_shared<Response>(std::move(response)), 0);
}

void ScriptedHttpServer::sendStep(QTcpSocket *socket, std::shared_ptr<Response> response, qsizetype index)
{
    if (index == response->body.size()) {
        if (response->end == Response::End::stall)
            return;
        if (response->chunked && response->end == Response::End::complete)
            socket->write("0\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    const Step &step = response->body.at(index);
    QTimer::singleShot(step.delay, socket, [this, socket, response, index] {
        const QByteArray &bytes = response->body.at(index).bytes;
        if (response->chunked && !bytes.isEmpty())
            socket->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
        else if (!response->chunked)
            socket->write(bytes);
        socket->flush();
        sendStep(socket, response, index + 1);
    });
}

} // namespace oravel::test
