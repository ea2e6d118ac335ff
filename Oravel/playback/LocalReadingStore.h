#pragma once

#include "playback/ReadingStore.h"

namespace oravel {

class LocalStore;

// The player's store on the readings store of this machine.
class LocalReadingStore final : public ReadingStore {
public:
    explicit LocalReadingStore(const LocalStore &store);

    [[nodiscard]] std::optional<QString> sessionDirectory(const QString &readingID) const override;
    void save(const ListeningSession &session) override;
    std::optional<QString> writeAudio(
        const QByteArray &audio, const QString &readingID, qint64 index) override;

private:
    const LocalStore &m_store;
};

} // namespace oravel
