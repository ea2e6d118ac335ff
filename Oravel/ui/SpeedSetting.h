#pragma once

#include <QObject>

namespace oravel {

class SettingsStore;

// Where every visible player bar writes the speed the player moved to.
class SpeedSetting : public QObject {
    Q_OBJECT

public:
    explicit SpeedSetting(SettingsStore &settings, QObject *parent = nullptr);

    Q_INVOKABLE void store(double speed);

private:
    SettingsStore &m_settings;
};

} // namespace oravel
