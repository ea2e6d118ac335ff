/*
 * Measures what a reading costs to encode, decode, save and load. The benchmarks build their input
 * with makeReading, and those that touch the disk put a LocalStore over a temporary folder, so
 * each run begins with an empty store. Setup and the filling of the store happen before the timed
 * loops. The save benchmark takes its own clock readings inside an iteration and reports them as
 * counters. A separate command, registered at the end, writes one reading at the text limit into a
 * folder named by the caller.
 */
#include "model/ListeningSession.h"
#include "model/LocalStore.h"
#include "model/TextPipeline.h"
#include "platform/files/AtomicWrite.h"
#include "support/BenchMain.h"
#include "support/PairedRuns.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace oravel;
using namespace Qt::StringLiterals;

namespace {

// A reading shaped like a built one: headings and paragraphs, runs on some
// sentences, stored audio with provenance on every third.
ListeningSession makeReading(int sentenceCount)
{
    // A fixed date keeps the stored times equal from run to run; the id is still new for each
    // reading.
    const QDateTime played = QDateTime(QDate(2026, 5, 1), QTime(9, 30), Qt::UTC);
    ListeningSession session { .id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
        .title = u"A long article about listening"_s,
        .sourceDescription = u"https://example.org/articles/listening"_s,
        .createdAt = played.addDays(-2),
        .lastPlayedAt = played };
    session.sentences.reserve(sentenceCount);
    for (int i = 0; i < sentenceCount; ++i) {
        // Segments hold 12 sentences and paragraphs 4: sentence 13 falls in segment 1 and
        // paragraph 3, and does not start a paragraph. The accented letter makes the UTF-8 output
        // longer than the character count.
        Sentence sentence { .id = i,
            .text = u"Sentence number %1 carries about eighty characters of ordinary prose, caf\u00e9 "
                    u"included."_s.arg(i),
            .segmentIndex = i / 12 };
        sentence.paragraphIndex = i / 4;
        sentence.isParagraphStart = i % 4 == 0;
        // 40 is a multiple of 4, so a heading is always a paragraph start too.
        if (i % 40 == 0) {
            sentence.isHeading = true;
            sentence.transcriptBlock = TranscriptBlock::heading(2);
        }
        if (i % 5 == 0) {
            sentence.transcriptRuns = QList<TranscriptRun> { { u"Sentence number "_s, 0, std::nullopt },
                { QString::number(i), TranscriptRun::stronglyEmphasized, QUrl(u"https://example.org/n"_s) } };
        }
        // Only the file name and its details are set; no audio is written to disk.
        if (i % 3 == 0) {
            sentence.audioFileName = u"sentence-%1.mp3"_s.arg(i);
            sentence.durationSeconds = 4.25;
            sentence.voiceProvenance = VoiceProvenance { u"glimra"_s, u"google"_s, u"chirp-3-hd"_s,
                u"glimra"_s, u"google"_s, u"chirp-3-hd"_s, std::nullopt };
        }
        session.sentences.append(std::move(sentence));
    }
    session.resumeSentenceIndex = sentenceCount / 2;
    session.resumeOffsetSeconds = 1.5;
    return session;
}

void BM_EncodeDecodeReading(benchmark::State &state)
{
    const ListeningSession session = makeReading(static_cast<int>(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray encoded = QJsonDocument(*toJson(session)).toJson(QJsonDocument::Compact);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(encoded, &error);
        auto decoded = fromJson<ListeningSession>(document.object());
        if (error.error != QJsonParseError::NoError || !decoded
            || decoded->sentences.size() != session.sentences.size())
            state.SkipWithError("round trip failed");
        benchmark::DoNotOptimize(decoded);
        // Counts the encoded size once per iteration, although the time covers both encoding and
        // decoding.
        bytes += encoded.size();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_EncodeDecodeReading)->Arg(10000)->Unit(benchmark::kMillisecond);

// A progress save of a reading of range(0) sentences, interleaved with a bare
// atomic write (write, sync, rename) of the same bytes, reported as medians:
// the caller's part of a queued save, the whole save (queued until written),
// the save that waits for its write, and the bare write.
void BM_SaveBesideBareWrite(benchmark::State &state)
{
    QTemporaryDir container;
    // The lambda holds a reference to container, so container must be declared before the store
    // and outlive it.
    const LocalStore store([&container] { return std::optional(container.path()); });
    ListeningSession session = makeReading(static_cast<int>(state.range(0)));
    // Saved once untimed, so the timed saves write a reading with an id the store has already
    // seen.
    store.save(session);
    const QString bare = container.filePath(u"bare.json"_s);
    using bench::Clock;
    const auto since = bench::millisecondsSince;
    std::vector<double> queued, whole, waited, write;
    for (auto _ : state) {
        // The offset moves before each save, 1.5 to 1.75 to 2.0, so no two saves in a row carry
        // the same contents.
        session.resumeOffsetSeconds += 0.25;
        auto start = Clock::now();
        store.queueSave(session);
        queued.push_back(since(start));
        // Keeps the queued write from running into the waiting save timed next. The start is not
        // reset, so whole includes the time in queueSave.
        store.finishSaves();
        whole.push_back(since(start));

        session.resumeOffsetSeconds += 0.25;
        start = Clock::now();
        store.save(session);
        waited.push_back(since(start));

        // Encoded before the clock restarts, so the bare figure holds the write alone.
        const QByteArray bytes = *toCompactJson(session);
        start = Clock::now();
        if (!writeFileAtomically(bare, bytes))
            state.SkipWithError("bare write failed");
        write.push_back(since(start));
    }
    state.counters["queue_ms"] = bench::median(queued);
    state.counters["whole_ms"] = bench::median(whole);
    state.counters["save_ms"] = bench::median(waited);
    state.counters["bare_write_ms"] = bench::median(write);
    state.counters["whole_over_bare"] = state.counters["whole_ms"] / state.counters["bare_write_ms"];
}
BENCHMARK(BM_SaveBesideBareWrite)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadAll(benchmark::State &state)
{
    QTemporaryDir container;
    const LocalStore store([&container] { return std::optional(container.path()); });
    const int readings = static_cast<int>(state.range(0));
    for (int i = 0; i < readings; ++i) {
        ListeningSession session = makeReading(static_cast<int>(state.range(1)));
        // Spreads the played times out of creation order: reading 27 gets 999 seconds, reading 28
        // gets 36. As 37 and 1000 share no factor, the times stay distinct up to 1000 readings.
        session.lastPlayedAt = session.lastPlayedAt.addSecs(i * 37 % 1000);
        store.save(session);
    }
    for (auto _ : state) {
        const auto loaded = store.loadAll();
        if (loaded.size() != readings)
            state.SkipWithError("not every reading loaded");
        benchmark::DoNotOptimize(loaded);
    }
    // An item is a reading, not a sentence.
    state.SetItemsProcessed(state.iterations() * readings);
}
BENCHMARK(BM_LoadAll)
    ->Args({ 500, 100 })
    ->ArgNames({ "readings", "sentences" })
    ->Unit(benchmark::kMillisecond);

// Saves a reading at the text ceiling into the store of the container folder
// given (bench/startup_ceiling.sh): paragraphs of the shortest sentence, which
// write the largest "session.json" a reading can have. Prints its size.
int storeCeilingReading(std::string_view container)
{
    const QString folder = QString::fromLocal8Bit(container.data(), static_cast<qsizetype>(container.size()));
    const LocalStore store([folder] { return std::optional(folder); });
    // The pattern is four characters long, so dividing by 4 fills the limit without passing it; a
    // limit of 4,000,000 would give 1,000,000 paragraphs.
    const QString text = u"A.\n\n"_s.repeated(TextPipeline::preparedTextLimit / 4);
    const auto reading = TextPipeline::makeSession(u"At the ceiling"_s, u"Benchmark"_s, text);
    if (!reading) {
        std::printf("refused: %s\n", qPrintable(reading.error().errorDescription()));
        return 1;
    }
    if (!store.save(*reading))
        return 1;
    const QFileInfo saved(*store.sessionDirectory(reading->id) + u"/session.json"_s);
    std::printf("%lld\n", static_cast<long long>(saved.size()));
    return 0;
}

const bench::RegisterBenchCommand storeCeilingReadingCommand(
    { "--store-ceiling-reading=", storeCeilingReading });

} // namespace
