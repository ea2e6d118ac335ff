#include "shared/handoff/SharedInbox.h"

#include "shared/handoff/ShareHandoffLog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QUuid>
#include <filesystem>

namespace oravel {

namespace {

constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// The container's "Inbox", unless a link stands in its place.
std::optional<QString> inboxPath(const QString &container)
{
    const QString path = container + u'/' + QLatin1String(SharedInbox::inboxFolderName);
    if (SharedInbox::isLinkedFolder(path))
        return std::nullopt;
    return path;
}

bool makePrivateFolder(const QString &path)
{
    return QDir().mkdir(path, ownerOnly);
}

bool isWebLink(const QString &text)
{
    // The scheme as written: QUrl would lower-case "HTTPS".
    if (!text.startsWith(QLatin1String("http:")) && !text.startsWith(QLatin1String("https:")))
        return false;
    return QUrl(text, QUrl::StrictMode).isValid();
}

QString storedFileName(const QString &name)
{
    return name.compare(QLatin1String(SharedInbox::itemFileName), Qt::CaseInsensitive) == 0
        ? QStringLiteral("shared-item.json")
        : name;
}

// A single file or a whole folder tree; links inside a tree are left out so
// the copy never reaches outside what was shared.
bool copyShared(const QString &source, const QString &target)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path from = fs::canonical(fs::path(QFile::encodeName(source).toStdString()), error);
    if (error)
        return false;
    const fs::file_status status = fs::status(from, error);
    if (error || (!fs::is_regular_file(status) && !fs::is_directory(status)))
        return false;
    fs::copy(from, fs::path(QFile::encodeName(target).toStdString()),
        fs::copy_options::recursive | fs::copy_options::skip_symlinks, error);
    return !error;
}

// Removes a folder with everything in it; a link in its place is only unlinked.
void removeEntry(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir())
        QFile::remove(path);
    else
        QDir(path).removeRecursively();
}

std::optional<QString> writeItem(const QString &folder, const std::optional<QString> &text,
    const std::optional<QUrl> &fileURL, const QString &id)
{
    SharedInbox::Item item { id, QStringLiteral("text"), text, std::nullopt,
        QDateTime::currentDateTimeUtc() };
    if (fileURL) {
        const QString source = fileURL->toLocalFile();
        const QString name = storedFileName(QFileInfo(source).fileName());
        if (source.isEmpty() || name.isEmpty() || !copyShared(source, folder + u'/' + name))
            return std::nullopt;
        ShareHandoffLog::log(ShareHandoffPhase::fileCopied, id);
        item.kind = QStringLiteral("file");
        item.fileName = name;
    } else if (text && isWebLink(*text)) {
        item.kind = QStringLiteral("url");
    }
    QSaveFile record(folder + u'/' + QLatin1String(SharedInbox::itemFileName));
    if (!record.open(QIODevice::WriteOnly) || record.write(item.toJson()) < 0 || !record.commit())
        return std::nullopt;
    ShareHandoffLog::log(ShareHandoffPhase::metadataSaved, id);
    return id;
}

// The shared entry of a read item: an entry of the item folder itself, which
// is a regular file or folder there when it exists at all. A missing one is
// left for the import to report.
std::optional<QUrl> sharedEntry(const QString &folder, const QString &fileName)
{
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..")
        || fileName.contains(u'/') || fileName.contains(QChar(0))
        || fileName.compare(QLatin1String(SharedInbox::itemFileName), Qt::CaseInsensitive) == 0)
        return std::nullopt;
    const QFileInfo entry(folder + u'/' + fileName);
    if (entry.isSymLink())
        return std::nullopt;
    if (entry.exists()
        && (!(entry.isFile() || entry.isDir())
            || !entry.canonicalFilePath().startsWith(QFileInfo(folder).canonicalFilePath() + u'/')))
        return std::nullopt;
    return QUrl::fromLocalFile(entry.absoluteFilePath());
}

// The record of the item folder, when it is a small regular file there.
std::optional<SharedInbox::Item> readRecord(const QString &folder)
{
    const QFileInfo folderInfo(folder);
    const QFileInfo recordInfo(folder + u'/' + QLatin1String(SharedInbox::itemFileName));
    if (folderInfo.isSymLink() || !folderInfo.isDir() || recordInfo.isSymLink() || !recordInfo.isFile()
        || recordInfo.size() > SharedInbox::recordSizeLimit)
        return std::nullopt;
    QFile file(recordInfo.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return SharedInbox::Item::fromJson(file.readAll());
}

} // namespace

std::optional<QString> SharedInbox::containerURL()
{
    // On Linux nobody hands the container to the process: it is made here.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return std::nullopt;
    const QString path = base + QStringLiteral("/oravel/") + QLatin1String(groupIdentifier);
    if (isLinkedFolder(path))
        return std::nullopt;
    const QFileInfo info(path);
    if (info.isDir())
        return path;
    if (info.exists() || !QDir().mkpath(path))
        return std::nullopt;
    QFile::setPermissions(path, ownerOnly);
    return path;
}

bool SharedInbox::isLinkedFolder(const QString &path)
{
    if (!QFileInfo(path).isSymLink())
        return false;
    static QMutex lock;
    static QSet<QString> told;
    const QMutexLocker locker(&lock);
    if (!told.contains(path)) {
        told.insert(path);
        qCWarning(lcShareHandoff) << "Not using" << path
                                  << "- a link stands where a folder of the shared container should be";
    }
    return true;
}

bool SharedInbox::isItemID(const QString &id)
{
    return id.size() == 36 && !QUuid::fromString(id).isNull();
}

std::optional<QString> SharedInbox::deposit(
    const std::optional<QString> &text, const std::optional<QUrl> &fileURL)
{
    const auto container = containerURL();
    if (!container) {
        ShareHandoffLog::log(ShareHandoffPhase::depositContainerUnavailable);
        return std::nullopt;
    }
    const auto inbox = inboxPath(*container);
    ShareHandoffLog::log(ShareHandoffPhase::depositStarted);
    if (!inbox) {
        ShareHandoffLog::log(ShareHandoffPhase::depositFailed);
        return std::nullopt;
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString folder = *inbox + u'/' + id;
    const bool created
        = (QFileInfo(*inbox).isDir() || makePrivateFolder(*inbox)) && makePrivateFolder(folder);
    if (created) {
        ShareHandoffLog::log(ShareHandoffPhase::directoryCreated, id);
        if (auto written = writeItem(folder, text, fileURL, id))
            return written;
    }
    ShareHandoffLog::log(ShareHandoffPhase::depositFailed, created ? id : QString());
    if (created)
        removeEntry(folder);
    return std::nullopt;
}

void SharedInbox::remove(const QString &id)
{
    if (!isItemID(id))
        return;
    if (const auto container = containerURL()) {
        if (const auto inbox = inboxPath(*container))
            removeEntry(*inbox + u'/' + id);
    }
}

std::optional<SharedInbox::ReadItem> SharedInbox::read(const QString &id)
{
    // An id that is no UUID came from outside: it is neither used nor logged.
    if (!isItemID(id))
        return std::nullopt;
    const auto container = containerURL();
    if (!container) {
        ShareHandoffLog::log(ShareHandoffPhase::readContainerUnavailable, id);
        return std::nullopt;
    }
    const auto inbox = inboxPath(*container);
    const QString folder = inbox ? *inbox + u'/' + id : QString();
    const auto item = inbox ? readRecord(folder) : std::nullopt;
    if (!item) {
        ShareHandoffLog::log(ShareHandoffPhase::inboxMissing, id);
        return std::nullopt;
    }
    // A record that is not this folder's own, or names something outside it.
    if (item->id != id)
        return std::nullopt;
    std::optional<QUrl> entry;
    if (item->fileName) {
        entry = sharedEntry(folder, *item->fileName);
        if (!entry)
            return std::nullopt;
    }
    ShareHandoffLog::log(ShareHandoffPhase::inboxRead, id);
    return ReadItem { *item, entry };
}

bool SharedInbox::hasOversizedRecord(const QString &id)
{
    const auto container = isItemID(id) ? containerURL() : std::nullopt;
    const auto inbox = container ? inboxPath(*container) : std::nullopt;
    if (!inbox)
        return false;
    const QFileInfo record(*inbox + u'/' + id + u'/' + QLatin1String(itemFileName));
    return !record.isSymLink() && record.isFile() && record.size() > recordSizeLimit;
}

void SharedInbox::removeItemsOlderThan(const QDateTime &cutoff)
{
    const auto container = containerURL();
    const auto inbox = container ? inboxPath(*container) : std::nullopt;
    if (!inbox)
        return;
    QDirIterator entries(*inbox, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        if (isItemID(entry.fileName()) && entry.lastModified() < cutoff)
            remove(entry.fileName());
    }
}

} // namespace oravel
