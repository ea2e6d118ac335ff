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

// Text, Markdown, HTML and RTF files larger than this are refused before anything is read,
// with the text ceiling's sentence: 64 MiB is sixteen times the ceiling's 4 million characters,
// room for UTF-8 of any script and for the markup that goes. A file that grows past it while
// it is read is refused the same way.
inline constexpr qint64 textFileSizeLimit = qint64(64) << 20;

// Synchronous and blocking (file reads, PDF text, the Word converter): callers run it off
// the main thread.
[[nodiscard]] ImportResult<Extracted> extractFile(const QUrl &url);

// http and https only. The status and content type of the reply are not looked at; a
// failed transfer fails, and so does a load past its limits. The conversion runs on a
// worker thread. `address` is the text the address was read from, when there is one: the
// title keeps its host as written there.
QCoro::Task<ImportResult<Extracted>> extractWebPage(
    QUrl url, WebPageLimits limits = {}, QString address = {});

// The host as the address text holds it (letter case, IDN form and escapes as written), without
// user, port or IPv6 brackets; without address text, the URL's own encoded form. "Web page" when
// there is no host.
[[nodiscard]] QString webPageTitle(const QUrl &url, QStringView address = {});

// The title of a reading made from pasted, dropped or shared text: its first eight words.
[[nodiscard]] QString titleForPastedText(const QString &text);

} // namespace oravel::TextPipeline
