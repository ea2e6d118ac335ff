#include "import/WebPageLoad.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <memory>
#include <optional>

namespace oravel::TextPipeline {

namespace {

using namespace Qt::StringLiterals;

// Qt reports an HTTP error status as an error of the reply; here a page of any status is read.
bool isStatusError(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    return (code >= 201 && code <= 299) || (code >= 401 && code <= 499);
}

struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};

QString tooLargeSentence()
{
    return u"This web page is too large. The page-size limit is "_s
        + QString::number(importSizeLimitMegabytes) + u" MB. Try a shorter page."_s;
}

QString tooSlowSentence(std::chrono::milliseconds deadline)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(deadline).count();
    return u"This web page took longer than "_s + QString::number(seconds)
        + u" seconds to load. Try again later."_s;
}

} // namespace

QCoro::Task<ImportResult<WebPageBody>> loadWebPageBody(QUrl url, WebPageLimits limits)
{
    // The reply's `finished` resumes this coroutine inside the signal (after a
    // refusal, inside abort(), which goes on using the reply once it returns):
    // the manager, and the reply with it, end from the event loop.
    const std::unique_ptr<QNetworkAccessManager, DeleteLater> manager(new QNetworkAccessManager);
    QNetworkRequest request(url);
    request.setTransferTimeout(int(limits.inactivity.count()));
    QNetworkReply *reply = manager->get(request);
    // What is connected to the reply ends with this coroutine.
    const QObject listener;
    QByteArray body;
    std::optional<QString> refusal;
    // The abort is queued, so that it never runs inside this coroutine's own reading.
    const auto refuse = [&](const QString &sentence) {
        if (refusal)
            return;
        refusal = sentence;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &listener, [&] {
        if (refusal)
            return;
        body += reply->read(limits.bodyBytes + 1 - body.size());
        if (body.size() > limits.bodyBytes)
            refuse(tooLargeSentence());
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(
        &deadline, &QTimer::timeout, &listener, [&] { refuse(tooSlowSentence(limits.deadline)); });
    deadline.start(limits.deadline);
    co_await reply;
    if (refusal)
        co_return std::unexpected(DescribedError { *refusal });
    if (reply->error() != QNetworkReply::NoError && !isStatusError(reply->error()))
        co_return std::unexpected(DescribedError { reply->errorString() });
    body += reply->read(limits.bodyBytes + 1 - body.size());
    if (body.size() > limits.bodyBytes)
        co_return std::unexpected(DescribedError { tooLargeSentence() });
    co_return WebPageBody { body, reply->rawHeader("Content-Type") };
}

} // namespace oravel::TextPipeline
