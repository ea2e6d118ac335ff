#include "import/ImportableFileTypes.h"

#include <QMimeDatabase>

namespace oravel::ImportableFileTypes {

namespace {

QSet<QString> setOf(std::initializer_list<const char *> names)
{
    QSet<QString> set;
    for (const char *name : names)
        set.insert(QString::fromLatin1(name));
    return set;
}

bool isTextMimeType(const QMimeType &type)
{
    const QString name = type.name();
    // shared-mime-info files SVG, PostScript and e-mail under text; they are not reading material.
    for (const char *excluded : { "image/", "audio/", "video/", "message/" }) {
        if (name.startsWith(QLatin1String(excluded)))
            return false;
    }
    if (name == QLatin1String("application/postscript"))
        return false;
    return name.startsWith(QLatin1String("text/")) || type.inherits(QStringLiteral("text/plain"));
}

} // namespace

const QSet<QString> &imageExtensions()
{
    static const QSet<QString> set = setOf({ "png", "jpg", "jpeg", "gif", "heic", "webp" });
    return set;
}

const QSet<QString> &documentExtensions()
{
    static const QSet<QString> set = setOf({ "docx", "pdf", "rtf", "html", "htm", "md", "markdown" });
    return set;
}

const QSet<QString> &textExtensions()
{
    static const QSet<QString> set = setOf({ "txt", "text", "csv", "tsv", "log", "rst", "tex", "json", "xml",
        "yaml", "yml", "toml", "ini", "cfg", "conf", "env", "swift", "m", "mm", "c", "h", "cpp", "hpp", "rs",
        "js", "ts", "jsx", "tsx", "py", "java", "kt", "kts", "go", "rb", "php", "sh", "bash", "zsh", "css",
        "scss", "less", "sql", "lua", "vue", "svelte", "diff", "patch" });
    return set;
}

const QSet<QString> &unsupportedExtensions()
{
    static const QSet<QString> set = setOf({ "doc", "docm", "dot", "dotm", "epub", "xlsx", "xls", "pptx",
        "ppt", "pages", "numbers", "key", "zip", "mp3", "mp4", "mov", "wav", "m4a" });
    return set;
}

QString lastPathComponent(const QUrl &url)
{
    QString path = url.path();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString lowercasedExtension(const QUrl &url)
{
    const QString name = lastPathComponent(url);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

bool isSupported(const QUrl &url)
{
    const QString extension = lowercasedExtension(url);
    if (unsupportedExtensions().contains(extension))
        return false;
    if (extension.isEmpty())
        return true;
    if (documentExtensions().contains(extension) || imageExtensions().contains(extension)
        || textExtensions().contains(extension))
        return true;
    // By extension only: sniffing content would read the file.
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(QStringLiteral("file.") + extension);
    return !types.isEmpty() && isTextMimeType(types.first());
}

} // namespace oravel::ImportableFileTypes
