#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class QMimeData;

namespace oravel {

// What a clipboard (or a drag's data) offers to read: a file, a web page or
// text. Compared by case and payload.
struct ReadingClipboard {
    enum class Kind { file, webpage, text };

    Kind kind = Kind::text;
    QUrl url;
    QString text;

    static ReadingClipboard file(QUrl url) { return { Kind::file, std::move(url), {} }; }
    static ReadingClipboard webpage(QUrl url) { return { Kind::webpage, std::move(url), {} }; }
    static ReadingClipboard fromText(QString text) { return { Kind::text, {}, std::move(text) }; }

    // A file entry first, then an http or https link, then non-blank text
    // (returned as it was, blanks kept).
    [[nodiscard]] static std::optional<ReadingClipboard> read(const QMimeData *data);
    // The URL entries of the data's URI list (and of a copied-files entry),
    // as written: QUrl would lower-case their schemes.
    [[nodiscard]] static QStringList urlEntries(const QMimeData &data);

    friend bool operator==(const ReadingClipboard &, const ReadingClipboard &) = default;
};

} // namespace oravel
