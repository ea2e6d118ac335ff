#pragma once

#include "model/ImportFailure.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstddef>
#include <cstdint>
#include <optional>

// The application's side of the Word converter library: reads a .docx file
// within the size limit, hands the bytes to the converter, decodes its JSON
// envelope strictly and releases the library's string exactly once.
// Synchronous and blocking; no state is shared between calls.
namespace oravel::WordDocumentEngine {

// One part of a table that the converter split.
struct TablePart {
    qint64 sourceBlockIndex = 0;
    qint64 sourceTableIndex = 0;
    qint64 partIndex = 0;
    qint64 partCount = 0;
    qint64 sourceDataRowCount = 0;
    qint64 rowStart = 0;
    qint64 rowEnd = 0;
    QStringList headers;
    QList<QStringList> rows;
    std::optional<QString> caption;

    bool operator==(const TablePart &) const = default;
};

// The converted document; the importer uses its html.
struct Document {
    QString html;
    std::optional<QList<TablePart>> tableParts;
    qint64 textCharacters = 0;
    qint64 tableCount = 0;
    QList<qint64> tableRowCounts;
    qint64 embeddedImageCount = 0;
    QStringList warnings;

    bool operator==(const Document &) const = default;
};

// The converter's two entry points; tests put fakes in their place.
struct Library {
    const char *(*convert)(const std::uint8_t *bytes, std::size_t length);
    void (*freeString)(const char *json);
};

// The linked converter library.
Library converterLibrary();

// Failures are the bridge's own sentences (as described errors), the file
// layer's errors unchanged, or a decoding error of the envelope.
ImportResult<Document> convertFile(const QUrl &url, const Library &library = converterLibrary());
ImportResult<Document> convertData(const QByteArray &bytes, const Library &library = converterLibrary());

} // namespace oravel::WordDocumentEngine
