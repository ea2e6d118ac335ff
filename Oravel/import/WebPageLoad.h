#pragma once

#include "model/FileImportError.h"
#include "model/ImportFailure.h"

#include <QByteArray>
#include <QCoroTask>
#include <QUrl>
#include <chrono>

namespace oravel::TextPipeline {

// What a page load may take before it is given up.
struct WebPageLimits {
    // No byte arriving for this long.
    std::chrono::milliseconds inactivity { 60'000 };
    // The whole load, however steadily the bytes come.
    std::chrono::milliseconds deadline { 120'000 };
    // The body is refused as soon as it grows past this.
    qint64 bodyBytes = importSizeLimit;
};

// The bytes a page load brought, whatever the page's status.
struct WebPageBody {
    QByteArray bytes;
    QByteArray contentType; // the Content-Type header as sent
};

// A transport failure, a body past the limit and a load past the deadline fail
// with a sentence for the user.
QCoro::Task<ImportResult<WebPageBody>> loadWebPageBody(QUrl url, WebPageLimits limits);

} // namespace oravel::TextPipeline
