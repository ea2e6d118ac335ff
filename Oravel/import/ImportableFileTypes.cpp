#include "import/ImportableFileTypes.h"

#include <QHash>
#include <QMimeDatabase>

namespace oravel::ImportableFileTypes {

using namespace Qt::StringLiterals;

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

const QHash<QString, FileKind> &documentKinds()
{
    static const QHash<QString, FileKind> kinds {
        { u"docx"_s, FileKind::docx },
        { u"pdf"_s, FileKind::pdf },
        { u"rtf"_s, FileKind::rtf },
        { u"html"_s, FileKind::html },
        { u"htm"_s, FileKind::html },
        { u"md"_s, FileKind::markdown },
        { u"markdown"_s, FileKind::markdown },
    };
    return kinds;
}

} // namespace

const QSet<QString> &imageExtensions()
{
    static const QSet<QString> set = setOf({ "png", "jpg", "jpeg", "gif", "heic", "webp" });
    return set;
}

const QSet<QString> &documentExtensions()
{
    static const QSet<QString> set(documentKinds().keyBegin(), documentKinds().keyEnd());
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

FileKind fileKind(const QUrl &url)
{
    const QString extension = lowercasedExtension(url);
    if (unsupportedExtensions().contains(extension))
        return FileKind::unsupported;
    if (extension.isEmpty() || textExtensions().contains(extension))
        return FileKind::text;
    if (imageExtensions().contains(extension))
        return FileKind::image;
    if (const auto document = documentKinds().constFind(extension); document != documentKinds().cend())
        return *document;
    // By extension only: sniffing content would read the file.
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(QStringLiteral("file.") + extension);
    return !types.isEmpty() && isTextMimeType(types.first()) ? FileKind::text : FileKind::unsupported;
}

bool isSupported(const QUrl &url)
{
    return fileKind(url) != FileKind::unsupported;
}

} // namespace oravel::ImportableFileTypes
