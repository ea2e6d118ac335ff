#include "docx/WordDocumentEngine.h"

#include "docx_engine.h"
#include "platform/files/BoundedFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>
#include <system_error>

namespace oravel::WordDocumentEngine {

namespace {

const QString fileTooLargeMessage
    = QStringLiteral("That Word document is larger than 25 MB. Try a smaller document or export it as PDF.");
const QString bytesTooLargeMessage = QStringLiteral("That Word document is larger than 25 MB.");
const QString unreadableMessage = QStringLiteral("Couldn't read that Word document.");
const QString newerSchemaMessage = QStringLiteral("The Word importer needs an app update.");

std::unexpected<ImportFailure> importError(const QString &message)
{
    return std::unexpected(ImportFailure(DescribedError { message }));
}

// The envelope is not what this version reads: a decoding error, not a sentence of our own.
std::unexpected<ImportFailure> decodingError()
{
    return std::unexpected(
        ImportFailure(SystemError { std::make_error_code(std::errc::bad_message), nullptr }));
}

// Releases the converter's string when the call is done with it, on every path.
class LibraryString {
public:
    LibraryString(const Library &library, const char *json)
        : m_library(library)
        , m_json(json)
    {
    }
    ~LibraryString()
    {
        if (m_json)
            m_library.freeString(m_json);
    }
    LibraryString(const LibraryString &) = delete;
    LibraryString &operator=(const LibraryString &) = delete;

    [[nodiscard]] const char *get() const { return m_json; }

private:
    const Library &m_library;
    const char *m_json;
};

// Strict decoding: a member must be present with a value of its type; nullopt otherwise.

bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (std::trunc(number) != number || !(number >= -0x1p63 && number < 0x1p63))
        return std::nullopt;
    return value.toInteger(qint64(number));
}

std::optional<QString> text(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

template <typename Decode>
auto listOf(const QJsonValue &value, Decode decode)
    -> std::optional<QList<typename decltype(decode(value))::value_type>>
{
    using Element = typename decltype(decode(value))::value_type;
    if (!value.isArray())
        return std::nullopt;
    QList<Element> list;
    for (const QJsonValue &element : value.toArray()) {
        auto decoded = decode(element);
        if (!decoded)
            return std::nullopt;
        list.append(std::move(*decoded));
    }
    return list;
}

std::optional<QStringList> texts(const QJsonValue &value)
{
    return listOf(value, text);
}

// An optional member: absent or null is nothing; any other value must decode.
template <typename Decode>
auto optionalOf(const QJsonValue &value, Decode decode) -> std::optional<decltype(decode(value))>
{
    if (isAbsent(value))
        return decltype(decode(value)) {};
    auto decoded = decode(value);
    if (!decoded)
        return std::nullopt;
    return decoded;
}

std::optional<TablePart> tablePart(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto number = [&](const char *name) { return wholeNumber(object.value(QLatin1String(name))); };
    const auto sourceBlockIndex = number("sourceBlockIndex");
    const auto sourceTableIndex = number("sourceTableIndex");
    const auto partIndex = number("partIndex");
    const auto partCount = number("partCount");
    const auto sourceDataRowCount = number("sourceDataRowCount");
    const auto rowStart = number("rowStart");
    const auto rowEnd = number("rowEnd");
    const auto headers = texts(object.value(QLatin1String("headers")));
    const auto rows = listOf(object.value(QLatin1String("rows")), texts);
    const auto caption = optionalOf(object.value(QLatin1String("caption")), text);
    if (!sourceBlockIndex || !sourceTableIndex || !partIndex || !partCount || !sourceDataRowCount || !rowStart
        || !rowEnd || !headers || !rows || !caption)
        return std::nullopt;
    return TablePart { *sourceBlockIndex, *sourceTableIndex, *partIndex, *partCount, *sourceDataRowCount,
        *rowStart, *rowEnd, *headers, *rows, *caption };
}

std::optional<Document> document(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto html = text(object.value(QLatin1String("html")));
    const auto tableParts = optionalOf(object.value(QLatin1String("tableParts")),
        [](const QJsonValue &parts) { return listOf(parts, tablePart); });
    const auto textCharacters = wholeNumber(object.value(QLatin1String("textCharacters")));
    const auto tableCount = wholeNumber(object.value(QLatin1String("tableCount")));
    const auto tableRowCounts = listOf(object.value(QLatin1String("tableRowCounts")), wholeNumber);
    const auto embeddedImageCount = wholeNumber(object.value(QLatin1String("embeddedImageCount")));
    const auto warnings = texts(object.value(QLatin1String("warnings")));
    if (!html || !tableParts || !textCharacters || !tableCount || !tableRowCounts || !embeddedImageCount
        || !warnings)
        return std::nullopt;
    return Document { *html, *tableParts, *textCharacters, *tableCount, *tableRowCounts, *embeddedImageCount,
        *warnings };
}

struct Failure {
    QString code;
    QString message;
};

std::optional<Failure> failure(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const auto code = text(value.toObject().value(QLatin1String("code")));
    const auto message = text(value.toObject().value(QLatin1String("message")));
    if (!code || !message)
        return std::nullopt;
    return Failure { *code, *message };
}

struct Envelope {
    qint64 schemaVersion = 0;
    bool ok = false;
    std::optional<Document> document;
    std::optional<Failure> error;
};

std::optional<Envelope> envelope(const char *json)
{
    QJsonParseError parseError;
    const QJsonDocument parsed = QJsonDocument::fromJson(QByteArray(json), &parseError);
    if (parseError.error != QJsonParseError::NoError || !parsed.isObject())
        return std::nullopt;
    const QJsonObject object = parsed.object();
    const auto schemaVersion = wholeNumber(object.value(QLatin1String("schemaVersion")));
    const QJsonValue ok = object.value(QLatin1String("ok"));
    const auto decodedDocument = optionalOf(object.value(QLatin1String("document")), document);
    const auto decodedError = optionalOf(object.value(QLatin1String("error")), failure);
    if (!schemaVersion || !ok.isBool() || !decodedDocument || !decodedError)
        return std::nullopt;
    return Envelope { *schemaVersion, ok.toBool(), *decodedDocument, *decodedError };
}

} // namespace

Library converterLibrary()
{
    return { docx_convert, docx_free_string };
}

ImportResult<Document> convertFile(const QUrl &url, const Library &library)
{
    auto bytes = readBoundedFile(url.toLocalFile(), importSizeLimit);
    if (!bytes)
        return std::unexpected(std::move(bytes.error()));
    if (bytes->size() > importSizeLimit)
        return importError(fileTooLargeMessage);
    return convertData(*bytes, library);
}

ImportResult<Document> convertData(const QByteArray &bytes, const Library &library)
{
    if (bytes.size() > importSizeLimit)
        return importError(bytesTooLargeMessage);
    // constData() is never null, also for no bytes.
    const LibraryString json(library,
        library.convert(
            reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size())));
    if (!json.get())
        return importError(unreadableMessage);
    auto decoded = envelope(json.get());
    if (!decoded)
        return decodingError();
    if (decoded->schemaVersion != 1)
        return importError(newerSchemaMessage);
    if (decoded->ok && decoded->document)
        return std::move(*decoded->document);
    return importError(decoded->error ? decoded->error->message : unreadableMessage);
}

} // namespace oravel::WordDocumentEngine
