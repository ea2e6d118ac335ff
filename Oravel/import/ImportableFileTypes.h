#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

namespace oravel {

// Which files may enter the import, judged by the file-name extension alone.
namespace ImportableFileTypes {

const QSet<QString> &imageExtensions();
const QSet<QString> &documentExtensions();
const QSet<QString> &textExtensions();
const QSet<QString> &unsupportedExtensions();

// The last path component, ignoring a trailing slash (a folder URL).
QString lastPathComponent(const QUrl &url);

// The text after the last dot of the URL's last path component, lower-cased; empty without a dot.
QString lowercasedExtension(const QUrl &url);

// What a file is read as. Pure: reads no file. Extensions outside the four sets are
// text only when the desktop's MIME database types them as text; no extension is text.
enum class FileKind { text, markdown, html, rtf, pdf, docx, image, unsupported };
FileKind fileKind(const QUrl &url);

bool isSupported(const QUrl &url);

} // namespace ImportableFileTypes

} // namespace oravel
