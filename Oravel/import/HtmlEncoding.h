#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace oravel::TextPipeline {

// The text of an HTML file's or page's bytes. Bytes that are UTF-8 are read so, whatever is
// declared; other bytes in the character encoding that the HTTP header's Content-Type names,
// else the one the document declares (XML declaration, meta charset, meta http-equiv), read
// with Qt's converters. Nothing when neither reads them without a fault.
[[nodiscard]] std::optional<QString> decodedHtml(const QByteArray &bytes, QByteArrayView contentType = {});

// The charset parameter of a Content-Type value ("text/html; charset=ISO-8859-1"), or empty.
[[nodiscard]] QByteArray contentTypeCharset(QByteArrayView contentType);

// The encoding the document's start declares, or empty.
[[nodiscard]] QByteArray declaredHtmlCharset(QByteArrayView bytes);

} // namespace oravel::TextPipeline
