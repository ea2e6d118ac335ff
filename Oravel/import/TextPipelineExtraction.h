#pragma once

#include "import/ImageSlot.h"
#include "import/WebPageLoad.h"
#include "model/ImportFailure.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

// Files of every supported kind and web pages become one title, prepared text and the
// image slots whose markers stand in that text.
namespace oravel::TextPipeline {

struct Extracted {
    QString title;
    QString text;
    QList<ImagePipeline::ImageSlot> imageSlots;

    friend bool operator==(const Extracted &, const Extracted &) = default;
};

// Synchronous and blocking (file reads, PDF text, the Word converter): callers run it off
// the main thread.
[[nodiscard]] ImportResult<Extracted> extractFile(const QUrl &url);

// http and https only. The status and content type of the reply are not looked at; a
// failed transfer fails, and so does a load past its limits. The conversion runs on a
// worker thread.
QCoro::Task<ImportResult<Extracted>> extractWebPage(QUrl url, WebPageLimits limits = {});

// The title of a reading made from pasted, dropped or shared text: its first eight words.
[[nodiscard]] QString titleForPastedText(const QString &text);

} // namespace oravel::TextPipeline
