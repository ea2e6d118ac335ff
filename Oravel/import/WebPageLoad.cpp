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

QString tooLargeSentence()
{
    return u"This web page is too large. The page-size limit is "_s + QString::number(importSizeLimitMegabytes)
        + u" MB. Try a shorter page."_s;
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
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setTransferTimeout(int(limits.inactivity.count()));
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QByteArray body;
    std::optional<QString> refusal;
    // The abort is queued: this coroutine resumes inside `finished` and ends
    // the reply, which must not happen inside one of the reply's own signals.
    const auto refuse = [&](const QString &sentence) {
        if (refusal)
            return;
        refusal = sentence;
        QMetaObject::invokeMethod(reply.get(), &QNetworkReply::abort, Qt::QueuedConnection);
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] {
        if (refusal)
            return;
        body += reply->read(limits.bodyBytes + 1 - body.size());
        if (body.size() > limits.bodyBytes)
            refuse(tooLargeSentence());
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), [&] { refuse(tooSlowSentence(limits.deadline)); });
    deadline.start(limits.deadline);
    co_await reply.get();
    if (refusal)
        co_return std::unexpected(DescribedError { *refusal });
    if (reply->error() != QNetworkReply::NoError && !isStatusError(reply->error()))
        co_return std::unexpected(DescribedError { reply->errorString() });
    body += reply->read(limits.bodyBytes + 1 - body.size());
    if (body.size() > limits.bodyBytes)
        co_return std::unexpected(DescribedError { tooLargeSentence() });
    co_return WebPageBody { body };
}

} // namespace oravel::TextPipeline
