#pragma once

#include "playback/ReadingStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace oravel::test {

// Audio goes to real files in a temporary folder (the player tests for their
// existence); saved readings are kept in order.
class FakeReadingStore final : public ReadingStore {
public:
    QList<ListeningSession> saves;
    bool refuseAudio = false;

    [[nodiscard]] std::optional<QString> sessionDirectory(const QString &readingID) const override
    {
        return m_root.path() + u'/' + readingID;
    }
    void save(const ListeningSession &session) override { saves.append(session); }
    std::optional<QString> writeAudio(
        const QByteArray &audio, const QString &readingID, qint64 index) override
    {
        if (refuseAudio)
            return std::nullopt;
        const QString name = QStringLiteral("sentence-%1.mp3").arg(index);
        QDir().mkpath(*sessionDirectory(readingID));
        QFile file(*sessionDirectory(readingID) + u'/' + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(audio) != audio.size())
            return std::nullopt;
        return name;
    }

    [[nodiscard]] const ListeningSession &lastSaved() const { return saves.last(); }

private:
    QTemporaryDir m_root;
};

} // namespace oravel::test
