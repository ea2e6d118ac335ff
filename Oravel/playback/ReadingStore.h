#pragma once

#include "model/ListeningSession.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace oravel {

// What the player needs of the readings store. Main thread only; nothing
// here reports an error: a failed write simply did not happen.
class ReadingStore {
public:
    virtual ~ReadingStore() = default;

    // The reading's folder, none when there is no container.
    [[nodiscard]] virtual std::optional<QString> sessionDirectory(const QString &readingID) const = 0;
    virtual void save(const ListeningSession &session) = 0;
    // The bare file name written ("sentence-" index ".mp3"), none on failure.
    virtual std::optional<QString> writeAudio(const QByteArray &audio, const QString &readingID, qint64 index)
        = 0;
};

} // namespace oravel
