#include "accounts/CloudProcessingConsent.h"
#include "platform/audio/AudioGraph.h"
#include "support/BenchMain.h"
#include "support/BenchProgram.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <charconv>
#include <string_view>

using namespace oravel;

namespace {

// A reading of 40 sentences in ten paragraphs, played a minute ago.
ListeningSession storedReading(int n)
{
    ListeningSession session;
    session.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    session.title = QStringLiteral("Reading %1").arg(n);
    session.sourceDescription = QStringLiteral("Clipboard");
    session.createdAt = QDateTime::currentDateTimeUtc().addSecs(-3600);
    session.lastPlayedAt = session.createdAt.addSecs(n);
    for (int i = 0; i < 40; ++i) {
        Sentence sentence;
        sentence.id = i;
        sentence.text
            = QStringLiteral("Sentence %1 of an ordinary stored reading, about eighty characters long.")
                  .arg(i);
        sentence.segmentIndex = i / 12;
        sentence.paragraphIndex = i / 4;
        sentence.isParagraphStart = i % 4 == 0;
        session.sentences.append(sentence);
    }
    return session;
}

struct Program : bench::BenchProgram {
    AudioGraph *graph = nullptr;

    std::unique_ptr<AppState> makeState()
    {
        auto services = makeSystemPlaybackServices(AudioSinkChoice::parse(QStringLiteral("null")));
        graph = static_cast<AudioGraph *>(services.audio.get());
        return BenchProgram::makeState(std::move(services));
    }
};

void pump()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// From creating the central state to the library being ready, in process:
// without the process start, QML and the window (bench/startup_to_window.sh
// times the whole program from exec on the same readings).
void BM_StartupToLibraryReady(benchmark::State &state)
{
    Program program;
    for (int i = 0; i < state.range(0); ++i)
        program.store.save(storedReading(i));
    program.settings.setString(
        QStringLiteral("macOnboardingVersion"), QLatin1String(AppState::onboardingVersion));
    double blockedMs = 0;
    for (auto _ : state) {
        auto app = program.makeState();
        QElapsedTimer blocked;
        blocked.start();
        app->start();
        blockedMs += static_cast<double>(blocked.nsecsElapsed()) / 1e6;
        while (!app->libraryReady())
            pump();
        state.PauseTiming();
        app.reset();
        pump();
        state.ResumeTiming();
    }
    state.counters["readings"] = static_cast<double>(state.range(0));
    // How long start() itself holds the main thread.
    state.counters["startCallMs"] = benchmark::Counter(blockedMs, benchmark::Counter::kAvgIterations);
    // Per reading, so that 10 000 can be seen to stay linear.
    state.counters["us_per_reading"] = benchmark::Counter(static_cast<double>(state.range(0)),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// The CPU column counts every thread of the process: the store is read on several.
BENCHMARK(BM_StartupToLibraryReady)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// One decode of the whole store, as start-up does twice (the expiry pass and the list).
void BM_StoreDecode(benchmark::State &state)
{
    Program program;
    for (int i = 0; i < state.range(0); ++i)
        program.store.save(storedReading(i));
    for (auto _ : state)
        benchmark::DoNotOptimize(program.store.loadAll());
}
BENCHMARK(BM_StoreDecode)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Fills the program's own store ($XDG_DATA_HOME) with `value` readings of 40
// sentences, the in-process figure's, for bench/startup_to_window.sh.
int storeReadings(std::string_view value)
{
    int count = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
    if (error != std::errc {} || end != value.data() + value.size() || count <= 0)
        return 2;
    for (int i = 0; i < count; ++i) {
        if (!LocalStore::shared().save(storedReading(i)))
            return 1;
    }
    return 0;
}

const bench::RegisterBenchCommand storeReadingsCommand({ "--store-readings=", storeReadings });

// 100 KB of clipboard text to the first frame the system voice renders.
void BM_ClipboardTextToFirstAudioFrame(benchmark::State &state)
{
    Program program;
    QString text;
    for (int i = 0; text.size() < 100 * 1024; ++i)
        text += QStringLiteral("Paragraph %1 says a few plain things about the weather and the sea. ").arg(i)
            + (i % 6 == 5 ? QStringLiteral("\n\n") : QString());
    program.clipboard.setText(text);
    for (auto _ : state) {
        state.PauseTiming();
        auto app = program.makeState();
        CloudProcessingConsent::accepted(app->consentScopeKey()).store(program.settings);
        app->enterServiceContinuityFallback();
        state.ResumeTiming();

        app->readClipboard();
        QElapsedTimer waited;
        waited.start();
        while (program.graph->voiceNode().renderedFrames() == 0 && waited.elapsed() < 30000)
            pump();

        state.PauseTiming();
        if (program.graph->voiceNode().renderedFrames() == 0)
            state.SkipWithError("the system voice never played");
        app.reset();
        for (const auto &reading : program.store.loadAll())
            program.store.remove(reading.id);
        pump();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ClipboardTextToFirstAudioFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
