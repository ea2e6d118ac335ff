// Reading intake: the clipboard, text, web links and files become readings in
// background tasks; only the newest request of the current account applies.
#include "app/AppState.h"
#include "app/ReadingClipboard.h"
#include "app/ReadingFileAccess.h"
#include "import/ImagePlacement.h"
#include "import/ImportableFileTypes.h"
#include "import/TextPipelineExtraction.h"
#include "model/FileImportError.h"
#include "model/TextPipeline.h"
#include "platform/Logging.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>

namespace oravel {

namespace {

// Makes readings out of clipboard contents, text, links and files while the main thread stays
// free. Each way in calls resetForNewReading, stamps the new request with the account generation,
// sets the import activity and starts a coroutine. That coroutine builds the reading on a worker
// thread and hands it to finishIntake on success. The stamp decides what a late result may do:
// after a newer request or an account change it only ends its own import. Prepared carries a
// file's reading and image slots back from the worker together.
struct Prepared {
    ListeningSession reading;
    AppState::ImageSlots images;
};

template <typename T>
using Outcome = std::expected<T, std::optional<QString>>; // the sentence to show, if any

// Runs on worker threads, so it works on its arguments alone and touches no AppState member.
AppState::PreparedReading makeReading(const QString &title, const QString &source, const QString &text)
{
    auto reading = TextPipeline::makeSession(title, source, text);
    if (!reading)
        return std::unexpected(reading.error().errorDescription());
    return *reading;
}

// Expects trimmed text: a single trailing line break would turn a link into plain text.
// startReading trims before it asks.
bool isBareWebLink(const QString &text)
{
    if (text.contains(QLatin1Char(' ')) || text.contains(QLatin1Char('\n')))
        return false;
    // The scheme as written: QUrl would lower-case "HTTPS".
    if (!text.startsWith(QLatin1String("http:")) && !text.startsWith(QLatin1String("https:")))
        return false;
    return QUrl(text, QUrl::StrictMode).isValid();
}

} // namespace

ReadingStamp AppState::stampFor(QUuid request) const
{
    return { request, m_epoch.generation, m_manualVoiceRevision };
}

// The voice revision in the stamp is not compared, so picking another voice during an import does
// not discard it. A stamp of generation 3 is outdated once a sign-in has made it 4.
bool AppState::isCurrent(const ReadingStamp &stamp) const
{
    return m_readingRequest == stamp.request && m_epoch.generation == stamp.generation;
}

void AppState::finishIntake(
    const ReadingStamp &stamp, const PreparedReading &reading, const ImageSlots &images)
{
    if (!reading) {
        applyIntakeFailure(stamp, reading.error());
        return;
    }
    if (isCurrent(stamp))
        beginCloudProcessing(*reading, stamp.request, images);
    else
        finishImport(stamp.request);
}

// The import ends even for an outdated stamp, but its message is shown only for the current one,
// so an old failure cannot write over a newer reading's status.
void AppState::applyIntakeFailure(const ReadingStamp &stamp, const std::optional<QString> &message)
{
    finishImport(stamp.request);
    if (isCurrent(stamp) && message)
        setStatusMessage(message);
}

bool AppState::readClipboard()
{
    const auto found = ReadingClipboard::read(m_environment.clipboard ? m_environment.clipboard() : nullptr);
    if (!found) {
        setStatusMessage(QStringLiteral("Copy text, a link, or a file to start listening."));
        return false;
    }
    switch (found->kind) {
    case ReadingClipboard::Kind::file:
        openFile(found->url);
        break;
    case ReadingClipboard::Kind::webpage:
        openLink(found->url);
        break;
    case ReadingClipboard::Kind::text:
        startReading(found->text, QStringLiteral("Clipboard"));
        break;
    }
    // True means that something was found, not that a reading came of it; the import can still
    // fail later with its own message.
    return true;
}

void AppState::readClipboardFromHotkey()
{
    qCDebug(lcApp) << "shortcut pressed: reading the clipboard";
    if (readClipboard()) {
        qCDebug(lcApp) << "shortcut: clipboard read";
        if (m_showAccountGate)
            Q_EMIT activationRequested();
        return;
    }
    // Replaces the sentence readClipboard has just set with one that names the shortcut.
    setStatusMessage(QStringLiteral("Your clipboard is empty. Copy text, a link, or a file, then press ")
        + shortName(m_hotkeys->preset()) + QStringLiteral(" again."));
    Q_EMIT activationRequested();
}

void AppState::startReading(const QString &text, const QString &title)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        setStatusMessage(QStringLiteral("There's no text to read."));
        return;
    }
    if (isBareWebLink(trimmed)) {
        openLink(QUrl(trimmed, QUrl::StrictMode), trimmed);
        return;
    }
    // The reset comes first because it yields the new request; from then on, stamps of earlier
    // imports are outdated.
    const ReadingStamp stamp = stampFor(resetForNewReading());
    setImportActivity(ImportActivity(stamp.request, ImportActivity::Kind::text));
    runStartReading(stamp, trimmed, title);
}

// The arguments are taken by value because the coroutine goes on after startReading has returned
// and its locals are gone.
QCoro::Task<> AppState::runStartReading(ReadingStamp stamp, QString text, QString title)
{
    QPointer<AppState> self(this);
    co_await nextMainThreadTurn();
    if (!self)
        co_return;
    // The future is made apart from the co_await: g++ 12 destroys a lambda
    // temporary inside a co_await expression twice.
    auto building = QtConcurrent::run([text, title] {
        // Outside text may not smuggle in the private characters of image markers.
        const QString cleaned = TextPipeline::removeImageMarkCharacters(text);
        // The caller's title becomes the source here: for clipboard text the source is
        // "Clipboard", while the title is drawn from the text itself.
        return makeReading(TextPipeline::titleForPastedText(cleaned), title, cleaned);
    });
    const PreparedReading reading = co_await building;
    if (self)
        finishIntake(stamp, reading, {});
}

void AppState::openLink(const QUrl &url, const QString &address)
{
    const ReadingStamp stamp = stampFor(resetForNewReading());
    setImportActivity(ImportActivity(stamp.request, ImportActivity::Kind::webpage));
    runOpenLink(stamp, url, address);
}

QCoro::Task<> AppState::runOpenLink(ReadingStamp stamp, QUrl url, QString address)
{
    QPointer<AppState> self(this);
    co_await nextMainThreadTurn();
    if (!self)
        co_return;
    // Checked before the extraction, so that a link already overtaken is not fetched at all.
    if (!isCurrent(stamp)) {
        finishImport(stamp.request);
        co_return;
    }
    const auto extracted = co_await TextPipeline::extractWebPage(url, {}, address);
    if (!self)
        co_return;
    if (!extracted) {
        applyIntakeFailure(stamp, FileImportError::userMessage(extracted.error()));
        co_return;
    }
    // Checked again because much can happen during the fetch; an outdated page is not worth
    // building.
    if (!isCurrent(stamp)) {
        finishImport(stamp.request);
        co_return;
    }
    const QString source = url.host().isEmpty() ? QStringLiteral("Web page") : url.host();
    // The worker gets its own copies of title and text. The extraction result stays with the
    // coroutine, which needs its image slots after the wait.
    auto building = QtConcurrent::run([title = extracted->title, source, text = extracted->text] {
        return makeReading(title, source, text);
    });
    const PreparedReading reading = co_await building;
    if (self)
        finishIntake(stamp, reading, extracted->imageSlots);
}

// The completion tells the caller that the file is no longer needed; consumeInbox deletes the item
// folder in it, so it must not run while the worker still reads.
void AppState::openFile(const QUrl &url, std::function<void()> completion)
{
    auto access = ReadingFileAccess::forLocalFile(url);
    const ReadingStamp stamp = stampFor(resetForNewReading());
    setImportActivity(ImportActivity(stamp.request, ImportActivity::Kind::file));
    runOpenFile(stamp, url, std::move(access), std::move(completion));
}

QCoro::Task<> AppState::runOpenFile(
    ReadingStamp stamp, QUrl url, std::shared_ptr<ReadingFileAccess> access, std::function<void()> completion)
{
    QPointer<AppState> self(this);
    co_await nextMainThreadTurn();
    if (!self)
        co_return;
    // A newer request arrived before the file was opened. Access and completion are still settled
    // here, or the caller's cleanup would never run.
    if (m_readingRequest != stamp.request) {
        access->endAccess();
        if (completion)
            completion();
        co_return;
    }
    auto preparing = QtConcurrent::run([url]() -> Outcome<Prepared> {
        if (!ImportableFileTypes::isSupported(url)) {
            // Takes what follows the last dot, in lower case: "notes.tar.GZ" is reported as "gz".
            const QString extension = QFileInfo(url.toLocalFile()).suffix().toLower();
            return std::unexpected(FileImportError::userMessage(FileImportError::unsupported(extension)));
        }
        const auto extracted = TextPipeline::extractFile(url);
        if (!extracted)
            return std::unexpected(FileImportError::userMessage(extracted.error()));
        const QString source = QFileInfo(url.path()).fileName();
        auto reading = TextPipeline::makeSession(extracted->title, source, extracted->text);
        // The pipeline's error is wrapped in DescribedError so that it passes through the same
        // userMessage as the other file errors.
        if (!reading)
            return std::unexpected(
                FileImportError::userMessage(DescribedError { reading.error().errorDescription() }));
        return Prepared { *reading, extracted->imageSlots };
    });
    const Outcome<Prepared> prepared = co_await preparing;
    if (!self)
        co_return;
    if (prepared)
        finishIntake(stamp, prepared->reading, prepared->images);
    else
        finishIntake(stamp, std::unexpected(prepared.error()), {});
    // Reached for success, failure and outdated results alike, after the worker has finished with
    // the file.
    access->endAccess();
    if (completion)
        completion();
}

} // namespace oravel
