/*
 * Turns dropped data into one call on the intake. The data is first surveyed for file entries,
 * other URLs and plain text, and then handled in that order of preference, so a source offering a
 * file along with its path as text opens the file. Failures are reported as a status message and
 * still count as handled.
 */
#include "ui/ReadingDrop.h"

#include "app/ReadingClipboard.h"
#include "platform/Logging.h"

#include <QMimeData>
#include <QStringDecoder>
#include <QStringList>

namespace oravel {

namespace {

const QString uriListType = QStringLiteral("text/uri-list");
const QString gnomeCopiedFilesType = QStringLiteral("x-special/gnome-copied-files");
const QString mozUrlType = QStringLiteral("text/x-moz-url");
const QString plainTextType = QStringLiteral("text/plain");

// The entries of an URL list; gnome-copied-files starts with a verb line,
// text/x-moz-url alternates URLs and titles.
QStringList entries(const QMimeData &data, const QString &type)
{
    QStringList out;
    if (!data.hasFormat(type))
        return out;
    // This type is read as UTF-16, so the byte count is halved: 10 bytes make 5 code units. The
    // other lists are UTF-8.
    const QString decoded = type == mozUrlType
        ? QString::fromUtf16(
            reinterpret_cast<const char16_t *>(data.data(type).constData()), data.data(type).size() / 2)
        : QString::fromUtf8(data.data(type));
    const QStringList lines = decoded.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Trimming also removes the carriage return left when lines end in CRLF.
        const QString line = lines[i].trimmed();
        const bool verb = type == gnomeCopiedFilesType && i == 0;
        const bool title = type == mozUrlType && i % 2 == 1;
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')) && !verb && !title)
            out.append(line);
    }
    return out;
}

struct Survey {
    std::optional<QString> fileEntry;
    std::optional<QString> urlEntry;
    bool hasText = false;
};

Survey survey(const QMimeData &data)
{
    Survey found;
    QStringList all = entries(data, uriListType) + entries(data, gnomeCopiedFilesType);
    for (const QString &entry : std::as_const(all)) {
        if (!found.fileEntry && entry.startsWith(QLatin1String("file:")))
            found.fileEntry = entry;
    }
    // Added after the file search, so these entries can only become urlEntry, and only when the
    // two lists before are empty.
    all += entries(data, mozUrlType);
    if (!all.isEmpty())
        found.urlEntry = all.first();
    // Tells only that the type is offered; droppedText may still find no usable bytes.
    found.hasText = data.hasFormat(plainTextType);
    return found;
}

void dispatchURL(const QString &entry, ReadingIntake &intake)
{
    const QUrl url(entry, QUrl::StrictMode);
    // A bare word parses as a valid relative URL, so the missing scheme has to be tested too.
    if (!url.isValid() || url.scheme().isEmpty()) {
        qCInfo(lcReadingDrop, "drop URL decode failed");
        intake.setStatusMessage(QStringLiteral("Couldn\u2019t open that drop."));
    } else if (url.isLocalFile()) {
        qCInfo(lcReadingDrop, "drop dispatch=file");
        intake.openFile(url);
    } else if (entry.startsWith(QLatin1String("http:")) || entry.startsWith(QLatin1String("https:"))) {
        qCInfo(lcReadingDrop, "drop dispatch=web");
        intake.openLink(url);
    } else {
        // Other schemes, such as mailto:, end here.
        intake.setStatusMessage(QStringLiteral("Drop a supported file, web link, or text."));
    }
}

// The dropped text; none when the source delivered no bytes for it, or bytes
// that are no UTF-8 (text in an encoding it did not name).
std::optional<QString> droppedText(const QMimeData &data)
{
    const QByteArray bytes = data.data(plainTextType);
    if (bytes.isEmpty())
        return std::nullopt;
    // The decoder is used because it records errors, while QString::fromUtf8 would quietly put
    // replacement characters into the reading.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

bool handleReadingDrop(const QMimeData &data, ReadingIntake &intake, const QString &origin)
{
    const Survey found = survey(data);
    qCInfo(lcReadingDrop, "drop received origin=%s file=%d url=%d text=%d", qUtf8Printable(origin),
        int(found.fileEntry.has_value()), int(found.urlEntry.has_value()), int(found.hasText));

    if (found.fileEntry) {
        // The clipboard reader gets the first try at a file; if it finds none, the raw entry is
        // dispatched below.
        if (const auto read = ReadingClipboard::read(&data);
            read && read->kind == ReadingClipboard::Kind::file) {
            qCInfo(lcReadingDrop, "drop dispatch=native-file");
            intake.openFile(read->url);
            return true;
        }
    }
    // The file entry goes before the first URL, even if that URL stands earlier in the list.
    if (const auto entry = found.fileEntry ? found.fileEntry : found.urlEntry) {
        dispatchURL(*entry, intake);
        return true;
    }
    if (found.hasText) {
        const std::optional<QString> text = droppedText(data);
        if (!text) {
            intake.setStatusMessage(QStringLiteral("Couldn\u2019t read the dropped text."));
            return true;
        }
        qCInfo(lcReadingDrop, "drop dispatch=text");
        intake.startReading(*text, QStringLiteral("Dropped text"));
        return true;
    }
    // Neither an entry nor text was offered; the intake has not been called.
    return false;
}

} // namespace oravel
