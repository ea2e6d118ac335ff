#pragma once

#include "model/ListeningSession.h"

#include <QString>
#include <expected>
#include <optional>

namespace oravel {

class ExportSavePanel;
class LocalStore;

// Saving a reading's synthesised audio as one MP3 file: the slot files of the
// readings store joined byte for byte in sentence order, nothing decoded or
// inserted. Main thread; the save panel blocks it.
class ReadingExport {
public:
    // The description is the status message the user sees.
    struct Error {
        enum class Kind { noDownloadableAudio, nothingSynthesized, writeFailed };
        Kind kind = Kind::noDownloadableAudio;

        [[nodiscard]] QString errorDescription() const;
        friend bool operator==(const Error &, const Error &) = default;
    };
    enum class Outcome { saved, cancelled };

    ReadingExport(const LocalStore &store, ExportSavePanel &panel);

    // The copy to look at: the player's when it holds the same reading, since
    // it names audio written during playback that the list's copy may lack.
    [[nodiscard]] static ListeningSession examined(
        const ListeningSession &reading, const std::optional<ListeningSession> &playerSession);

    [[nodiscard]] static bool hasDownloadableAudio(const ListeningSession &reading);

    // The title as a file name: without "/", NUL and leading dots, plus ".mp3".
    [[nodiscard]] static QString proposedFileName(const QString &title);

    // Asks for a destination and writes the file there atomically. Audio
    // files that are missing or unreadable are skipped.
    [[nodiscard]] std::expected<Outcome, Error> save(const ListeningSession &reading) const;

private:
    [[nodiscard]] QByteArray joinedAudio(const ListeningSession &reading) const;

    const LocalStore &m_store;
    ExportSavePanel &m_panel;
};

} // namespace oravel
