/*
 * Keeps the settings as one JSON object in memory and mirrors it to a file. The constructor loads
 * the file; after that the getters read only the object, through valueOfType, and the setters go
 * through store, which changes the object and then rewrites the whole file. One mutex covers the
 * object and the write. The constructor also notes whether the file was there but unreadable, and
 * the first write uses that note to move the old file aside.
 */
#include "platform/settings/SettingsStore.h"

#include "platform/Logging.h"
#include "platform/files/AtomicWrite.h"
#include "platform/files/BoundedFile.h"
#include "platform/files/PrivateFolder.h"
#include "shared/json/StrictJson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>
#include <cmath>
#include <cstdio>
#include <sys/stat.h>
#include <utility>

namespace oravel {
namespace {

using namespace Qt::StringLiterals;

// These tags are written into the file beside each value, so changing one makes the values already
// stored under it read as absent.
constexpr auto stringType = "string"_L1;
constexpr auto boolType = "bool"_L1;
constexpr auto integerType = "integer"_L1;
constexpr auto doubleType = "double"_L1;
constexpr auto dataType = "data"_L1;

constexpr qint64 fileSizeLimit = qint64(1) << 20;

// The stored values; none when something is there but unreadable: not valid
// JSON, over 1 MiB, not a regular file (a pipe would block the start for ever)
// or a link out of the settings folder.
std::optional<QJsonObject> readFile(const QString &path)
{
    struct stat info { };
    // lstat looks at the link itself, so a dangling link counts as present and goes on to the
    // reader. When lstat fails there is nothing to keep, hence an empty object and not nullopt.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QJsonObject();
    const QFileInfo file(path);
    const auto bytes = readFileInFolder(file.absolutePath(), file.fileName(), fileSizeLimit);
    if (!bytes) {
        qCWarning(lcPlatform) << "Settings file" << path << "is not a regular file within the size limit";
        return std::nullopt;
    }
    auto values = strictjson::parseObjectReporting(*bytes);
    if (!values) {
        qCWarning(lcPlatform) << "Settings file" << path << "is unreadable:" << values.error().errorString();
        return std::nullopt;
    }
    return *std::move(values);
}

} // namespace

SettingsStore::SettingsStore(QString filePath)
    : m_filePath(std::move(filePath))
{
    const auto values = readFile(m_filePath);
    m_values = values.value_or(QJsonObject());
    // True only for nullopt. A missing file gave an empty object, so there is nothing to move
    // aside later.
    m_keepUnreadableFile = !values;
}

SettingsStore &SettingsStore::shared()
{
    // Built on the first call, once even when several threads arrive together; the path stays
    // fixed from then on.
    static SettingsStore store(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/oravel/settings.json"_s);
    return store;
}

QJsonValue SettingsStore::valueOfType(const QString &key, QLatin1StringView type) const
{
    const QMutexLocker lock(&m_mutex);
    // A missing key, or an entry that is not an object, turns into an empty object here. That
    // matches none of the type tags, so it ends as Undefined like a wrong type.
    const QJsonObject entry = m_values.value(key).toObject();
    if (entry.value("type"_L1).toString() != type)
        return QJsonValue::Undefined;
    return entry.value("value"_L1);
}

std::optional<QString> SettingsStore::string(const QString &key) const
{
    // Both the tag and the JSON type must fit: a hand-edited {"type": "string", "value": 5} passes
    // the tag check but gives nullopt here.
    const QJsonValue value = valueOfType(key, stringType);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<bool> SettingsStore::boolean(const QString &key) const
{
    const QJsonValue value = valueOfType(key, boolType);
    return value.isBool() ? std::optional(value.toBool()) : std::nullopt;
}

std::optional<qint64> SettingsStore::integer(const QString &key) const
{
    const QJsonValue value = valueOfType(key, integerType);
    if (!value.isDouble())
        return std::nullopt;
    // Two different defaults tell a whole number from one that is not.
    const qint64 whole = value.toInteger(0);
    // toInteger returns its default when the number has no exact qint64 value: 1.5 gives 0 and
    // then 1, so the two differ and the result is nullopt, while 7 gives 7 both times.
    return whole == value.toInteger(1) ? std::optional(whole) : std::nullopt;
}

std::optional<double> SettingsStore::number(const QString &key) const
{
    const QJsonValue value = valueOfType(key, doubleType);
    return value.isDouble() ? std::optional(value.toDouble()) : std::nullopt;
}

std::optional<QByteArray> SettingsStore::data(const QString &key) const
{
    const QJsonValue value = valueOfType(key, dataType);
    if (!value.isString())
        return std::nullopt;
    // One invalid character makes the whole value absent instead of returning partly decoded
    // bytes.
    auto decoded = QByteArray::fromBase64Encoding(
        value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? std::optional(*std::move(decoded)) : std::nullopt;
}

bool SettingsStore::setString(const QString &key, const QString &value)
{
    return store(key, stringType, value);
}

bool SettingsStore::setBoolean(const QString &key, bool value)
{
    return store(key, boolType, value);
}

bool SettingsStore::setInteger(const QString &key, qint64 value)
{
    return store(key, integerType, value);
}

bool SettingsStore::setNumber(const QString &key, double value)
{
    // JSON has no NaN or infinity. Returning before store leaves the earlier value in place, in
    // memory and in the file.
    if (!std::isfinite(value))
        return false;
    return store(key, doubleType, value);
}

bool SettingsStore::setData(const QString &key, const QByteArray &value)
{
    return store(key, dataType, QString::fromLatin1(value.toBase64()));
}

bool SettingsStore::remove(const QString &key)
{
    const QMutexLocker lock(&m_mutex);
    m_values.remove(key);
    return writeFile();
}

bool SettingsStore::store(const QString &key, QLatin1StringView type, const QJsonValue &value)
{
    // Held through the file write, so the file receives the changes in the order the object did.
    // Readers wait for the disk meanwhile.
    const QMutexLocker lock(&m_mutex);
    // Replaces the entire entry, tag included: after setString on a key that held an integer,
    // integer() finds nothing.
    m_values.insert(key, QJsonObject { { "type"_L1, type }, { "value"_L1, value } });
    return writeFile();
}

bool SettingsStore::writeFile()
{
    const QString folder = QFileInfo(m_filePath).absolutePath();
    // A folder that cannot be made is only logged here; the write below then reports the failure
    // to the caller.
    if (!QFileInfo(folder).isDir()) {
        if (const auto made = makePrivateFolder(folder); !made)
            qCWarning(lcPlatform) << "Could not make" << folder << made.error().message().c_str();
    }
    // A hand-edit gone wrong stays recoverable beside the new file.
    if (std::exchange(m_keepUnreadableFile, false)) {
        const QString kept = m_filePath + u".corrupt"_s;
        if (::rename(QFile::encodeName(m_filePath).constData(), QFile::encodeName(kept).constData()) == 0)
            qCWarning(lcPlatform) << "The unreadable settings file is kept as" << kept;
    }
    const auto written
        = writeFileAtomically(m_filePath, QJsonDocument(m_values).toJson(QJsonDocument::Indented));
    if (!written) {
        qCWarning(lcPlatform) << "Settings could not be written to" << m_filePath
                              << written.error().message().c_str();
        return false;
    }
    return true;
}

} // namespace oravel
