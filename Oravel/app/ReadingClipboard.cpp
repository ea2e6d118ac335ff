#include "app/ReadingClipboard.h"

#include <QMimeData>
#include <QStringList>

namespace oravel {

namespace {

const QString uriListType = QStringLiteral("text/uri-list");
const QString gnomeCopiedFilesType = QStringLiteral("x-special/gnome-copied-files");

bool isWebLink(const QString &raw)
{
    return raw.startsWith(QLatin1String("https:")) || raw.startsWith(QLatin1String("http:"));
}

} // namespace

QStringList ReadingClipboard::urlEntries(const QMimeData &data)
{
    QStringList entries;
    const auto addLines = [&entries](const QByteArray &bytes, bool skipVerb) {
        const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString line = lines.at(i).trimmed();
            // gnome-copied-files begins with the verb "copy" or "cut".
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || (skipVerb && i == 0))
                continue;
            entries.append(line);
        }
    };
    if (data.hasFormat(uriListType))
        addLines(data.data(uriListType), false);
    if (data.hasFormat(gnomeCopiedFilesType))
        addLines(data.data(gnomeCopiedFilesType), true);
    return entries;
}

std::optional<ReadingClipboard> ReadingClipboard::read(const QMimeData *data)
{
    if (!data)
        return std::nullopt;
    const QStringList entries = urlEntries(*data);
    for (const QString &raw : entries) {
        const QUrl url(raw, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile())
            return file(url);
    }
    for (const QString &raw : entries) {
        const QUrl url(raw, QUrl::StrictMode);
        if (url.isValid() && isWebLink(raw))
            return webpage(url);
    }
    // Not hasText(): it counts URL entries as text too.
    if (data->hasFormat(QStringLiteral("text/plain"))) {
        const QString text = data->text();
        if (!text.trimmed().isEmpty())
            return fromText(text);
    }
    return std::nullopt;
}

} // namespace oravel
