/*
 * Turns a reading's per-sentence audio into a single MP3 at a place the user picks. save() first
 * checks that some sentence names audio, then asks for a destination, and only then reads and
 * joins the files, so a cancelled panel costs no disk reads. Failures come back as an Error whose
 * kind selects the message.
 */
#include "app/ReadingExport.h"

#include "app/ExportSavePanel.h"
#include "model/LocalStore.h"
#include "platform/files/AtomicWrite.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace oravel {

QString ReadingExport::Error::errorDescription() const
{
    switch (kind) {
    case Kind::noDownloadableAudio:
        return QStringLiteral("There\u2019s no downloadable audio for this reading yet.");
    case Kind::nothingSynthesized:
        return QStringLiteral("Nothing synthesized yet to download.");
    case Kind::writeFailed:
        return QStringLiteral("Couldn\u2019t save the MP3 file. Choose another folder and try again.");
    }
    return {};
}

ReadingExport::ReadingExport(const LocalStore &store, ExportSavePanel &panel)
    : m_store(store)
    , m_panel(panel)
{
}

ListeningSession ReadingExport::examined(
    const ListeningSession &reading, const std::optional<ListeningSession> &playerSession)
{
    // The ids must match: a player that holds another reading, or none, leaves the given copy in
    // use.
    return playerSession && playerSession->id == reading.id ? *playerSession : reading;
}

bool ReadingExport::hasDownloadableAudio(const ListeningSession &reading)
{
    return std::ranges::any_of(
        reading.sentences, [](const Sentence &sentence) { return sentence.audioFileName.has_value(); });
}

QString ReadingExport::proposedFileName(const QString &title)
{
    QString name = title;
    name.remove(QLatin1Char('/'));
    name.remove(QChar(u'\0'));
    // Only the leading dots go: "..a.b" becomes "a.b.mp3", while "/.." loses everything and is
    // proposed as "Reading.mp3".
    const auto firstKept = std::ranges::find_if(name, [](QChar c) { return c != QLatin1Char('.'); });
    name.remove(0, firstKept - name.begin());
    // An empty name would make ".mp3", a hidden file.
    if (name.isEmpty())
        name = QStringLiteral("Reading");
    return name + QStringLiteral(".mp3");
}

std::expected<ReadingExport::Outcome, ReadingExport::Error> ReadingExport::save(
    const ListeningSession &reading) const
{
    if (!hasDownloadableAudio(reading))
        return std::unexpected(Error { Error::Kind::noDownloadableAudio });
    const std::optional<QString> destination = m_panel.chooseFile(proposedFileName(reading.title));
    if (!destination)
        return Outcome::cancelled;
    // A file name in the reading does not prove that the file can be read, so the join may come
    // back empty although the first check passed.
    const QByteArray audio = joinedAudio(reading);
    if (audio.isEmpty())
        return std::unexpected(Error { Error::Kind::nothingSynthesized });
    // The exported file is the user's own document, readable like any other.
    if (!writeFileAtomically(*destination, audio, 0644))
        return std::unexpected(Error { Error::Kind::writeFailed });
    return Outcome::saved;
}

QByteArray ReadingExport::joinedAudio(const ListeningSession &reading) const
{
    QByteArray audio;
    // Without a folder the result is empty, which save() reports as nothingSynthesized.
    const std::optional<QString> folder = m_store.sessionDirectory(reading.id);
    if (!folder)
        return audio;
    // A skipped sentence leaves no gap: with the second of three files missing, the third follows
    // the first directly.
    for (const Sentence &sentence : reading.sentences) {
        // Names come from a file anyone can edit; only the store's own form is a path.
        if (!sentence.audioFileName || !LocalStore::isSafeAudioFileName(*sentence.audioFileName))
            continue;
        QFile file(QDir(*folder).filePath(*sentence.audioFileName));
        if (file.open(QIODevice::ReadOnly))
            audio += file.readAll();
    }
    return audio;
}

} // namespace oravel
