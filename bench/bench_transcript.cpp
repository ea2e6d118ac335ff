#include "model/ListeningSession.h"
#include "ui/TranscriptModel.h"

#include <benchmark/benchmark.h>

using namespace oravel;
using namespace Qt::StringLiterals;

namespace {

// A built reading's mix: a heading every 40 sentences, list items, a table
// slot of four rows every 50, runs on every fifth sentence.
ListeningSession makeReading(int sentenceCount)
{
    ListeningSession session { .id = u"BENCH"_s };
    session.sentences.reserve(sentenceCount);
    for (int i = 0; i < sentenceCount; ++i) {
        Sentence sentence { .id = i,
            .text = u"Sentence %1 reads like ordinary prose of about eighty characters."_s.arg(i) };
        sentence.paragraphIndex = i / 4;
        sentence.isParagraphStart = i % 4 == 0;
        if (i % 40 == 0) {
            sentence.isHeading = true;
            sentence.transcriptBlock = TranscriptBlock::heading(2);
        } else if (i % 40 < 4) {
            sentence.transcriptBlock = TranscriptBlock::bullet();
        }
        if (i % 50 >= 10 && i % 50 < 14) {
            sentence.text = u"| cell %1 | value |"_s.arg(i);
            sentence.slotID = u"table-%1"_s.arg(i / 50);
            sentence.slotKind = SlotKind::table;
        }
        if (i % 5 == 0) {
            sentence.transcriptRuns
                = QList<TranscriptRun> { { .text = sentence.text, .intent = TranscriptRun::emphasized } };
        }
        session.sentences.append(std::move(sentence));
    }
    return session;
}

void BM_BuildTranscriptModel(benchmark::State &state)
{
    const ListeningSession session = makeReading(int(state.range(0)));
    for (auto _ : state) {
        TranscriptModel model;
        model.setSession(session);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_BuildTranscriptModel)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One step of the highlight to the next slot, as playback moves on.
void BM_MoveHighlight(benchmark::State &state)
{
    TranscriptModel model;
    model.setSession(makeReading(int(state.range(0))));
    qint64 index = 0;
    const qint64 count = state.range(0);
    for (auto _ : state) {
        model.setCurrentSentence(index);
        index = (index + 1) % count;
    }
}
BENCHMARK(BM_MoveHighlight)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
