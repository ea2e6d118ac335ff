#pragma once

#include "import/ImageSlot.h"
#include "model/ImportFailure.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>
#include <chrono>

// Files of every supported kind and web pages become one title, prepared text and the
// image slots whose markers stand in that text.
namespace oravel::TextPipeline {

struct Extracted {
    QString title;
    QString text;
    QList<ImagePipeline::ImageSlot> imageSlots;

    friend bool operator==(const Extracted &, const Extracted &) = default;
};

// A page load is given up when no byte arrives for this long.
inline constexpr std::chrono::milliseconds webPageInactivityTimeout { 60'000 };

// Synchronous and blocking (file reads, PDF text, the Word converter): callers run it off
// the main thread.
[[nodiscard]] ImportResult<Extracted> extractFile(const QUrl &url);

// http and https only. The status and content type of the reply are not looked at; only a
// failed transfer fails. The conversion runs on a worker thread.
QCoro::Task<ImportResult<Extracted>> extractWebPage(
    QUrl url, std::chrono::milliseconds inactivityTimeout = webPageInactivityTimeout);

// The title of a reading made from pasted, dropped or shared text: its first eight words.
[[nodiscard]] QString titleForPastedText(const QString &text);

} // namespace oravel::TextPipeline
