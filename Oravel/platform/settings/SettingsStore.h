#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMutex>
#include <QString>
#include <optional>

namespace oravel {

// The user's settings: one JSON file of typed values, e.g.
// {"speed": {"type": "double", "value": 1.25}}. A value stored with another
// type than the one asked for reads as absent. Every change is written to the
// file at once, atomically, readable by the user only. An unreadable file is
// moved aside to "settings.json.corrupt" (the newest one only) before the
// first write replaces it. Reads and writes may come from any thread.
class SettingsStore {
public:
    // The file is read once here; a missing or unreadable file is an empty store.
    explicit SettingsStore(QString filePath);
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    // The program's settings in $XDG_CONFIG_HOME/oravel/settings.json.
    [[nodiscard]] static SettingsStore &shared();

    [[nodiscard]] std::optional<QString> string(const QString &key) const;
    [[nodiscard]] std::optional<bool> boolean(const QString &key) const;
    [[nodiscard]] std::optional<qint64> integer(const QString &key) const;
    [[nodiscard]] std::optional<double> number(const QString &key) const;
    [[nodiscard]] std::optional<QByteArray> data(const QString &key) const;

    // Each returns false when the file could not be written (the value still
    // holds for this process) or, for a number, when it is not finite.
    bool setString(const QString &key, const QString &value);
    bool setBoolean(const QString &key, bool value);
    bool setInteger(const QString &key, qint64 value);
    bool setNumber(const QString &key, double value);
    bool setData(const QString &key, const QByteArray &value);
    bool remove(const QString &key);

    [[nodiscard]] QString filePath() const { return m_filePath; }

private:
    [[nodiscard]] QJsonValue valueOfType(const QString &key, QLatin1StringView type) const;
    bool store(const QString &key, QLatin1StringView type, const QJsonValue &value);
    [[nodiscard]] bool writeFile(); // with m_mutex held

    const QString m_filePath;
    mutable QMutex m_mutex;
    QJsonObject m_values;
    bool m_keepUnreadableFile = false;
};

} // namespace oravel
