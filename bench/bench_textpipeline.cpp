// Building a reading from large prepared texts, against ICU's sentence
// iterator over the same prose, and the spoken-form rewrite of
// number-heavy text.
#include "import/TextPipelineExtraction.h"
#include "model/LocalStore.h"
#include "model/SlotTable.h"
#include "model/SpokenFormNormalizer.h"
#include "model/TextPipeline.h"
#include "shared/handoff/SharedInbox.h"
#include "support/BenchMain.h"
#include "support/PairedRuns.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <charconv>
#include <cstdio>
#include <memory>
#include <string_view>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <vector>

using namespace oravel;
using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype megabyte = 1024 * 1024;

const QStringList &words()
{
    static const QStringList list
        = u"the of and to in is was that for on with as by at from his her they this "
          u"which had not but were are one all their there been when who will more "
          u"would about into than them these its some could time only new years may "
          u"people other over after first also most made like between such many "
          u"before must through back where much should well even because each under "
          u"never same another know while last might great since against river house "
          u"garden morning evening letter window village quiet walked carefully"_s.split(u' ');
    return list;
}

QString sentence(QRandomGenerator &random)
{
    const int count = 6 + int(random.bounded(16));
    QString out;
    for (int i = 0; i < count; ++i) {
        QString word = words()[random.bounded(int(words().size()))];
        if (i == 0)
            word[0] = word[0].toUpper();
        else
            out += random.bounded(12) == 0 ? u", "_s : u" "_s;
        if (i == 2 && random.bounded(20) == 0)
            out += u"Dr. "_s;
        out += word;
    }
    static const QStringList ends { u"."_s, u"."_s, u"."_s, u"."_s, u"?"_s, u"!"_s, u".\u201D"_s };
    return out + ends[random.bounded(int(ends.size()))];
}

// Paragraphs of ordinary English prose, seeded so every run reads the same text.
QString prose(qsizetype bytes)
{
    QRandomGenerator random(42);
    QString text;
    // Room for the last paragraph too, so the text is not reallocated at twice the size.
    text.reserve(bytes + 4096);
    while (text.size() < bytes) {
        const int sentences = 2 + int(random.bounded(7));
        for (int i = 0; i < sentences; ++i)
            text += sentence(random) + u' ';
        text += u"\n\n"_s;
    }
    return text;
}

QString tablesAndLists(qsizetype bytes)
{
    QRandomGenerator random(7);
    QString text;
    text.reserve(bytes + 1024);
    for (int n = 0; text.size() < bytes; ++n) {
        text += u"## Section %1\n"_s.arg(n);
        text += sentence(random) + u' ' + sentence(random) + u'\n';
        text += u"- "_s + sentence(random) + u"\n* **"_s + sentence(random) + u"** and `code`\n"_s;
        text += u"1. "_s + sentence(random) + u"\n2) "_s + sentence(random) + u"\n> "_s + sentence(random)
            + u"\n\n"_s;
        text += u"TableCaption: Results of round %1\nName | Score | Notes\n--- | ---: | ---\n"_s.arg(n);
        for (int row = 0; row < 5; ++row)
            text += u"Player %1 | %2 | %3\n"_s.arg(row).arg(random.bounded(100)).arg(words()[row]);
        text += u"\nName\tTeam\tCity\n"_s;
        for (int row = 0; row < 4; ++row)
            text += u"P%1\tT%2\t%3\n"_s.arg(row).arg(n).arg(words()[row + 10]);
        text += u'\n' + sentence(random) + u"\n\n"_s;
    }
    return text;
}

QString numberHeavy(qsizetype bytes)
{
    QRandomGenerator random(3);
    QString text;
    text.reserve(bytes + 256);
    while (text.size() < bytes) {
        const int a = int(random.bounded(2000));
        text += u"On 20%1-%2-%3 at %4:%5 pm the fund paid $%6,%7.%8, up %9.5 % from 1,250,000 "_s
                    .arg(random.bounded(30), 2, 10, QChar(u'0'))
                    .arg(1 + random.bounded(12))
                    .arg(1 + random.bounded(28))
                    .arg(1 + random.bounded(12))
                    .arg(random.bounded(60), 2, 10, QChar(u'0'))
                    .arg(1 + random.bounded(999))
                    .arg(random.bounded(1000), 3, 10, QChar(u'0'))
                    .arg(random.bounded(100), 2, 10, QChar(u'0'))
                    .arg(random.bounded(40));
        text += u"for the %1th time; call 555%2 or see 3.14159 and -%3 units on 7/4/26 with Dr. Lee.\n"_s
                    .arg(a)
                    .arg(random.bounded(10000), 4, 10, QChar(u'0'))
                    .arg(a);
    }
    return text;
}

void run(benchmark::State &state, const QString &text)
{
    for (auto _ : state) {
        auto session = TextPipeline::makeSession(u"Bench"_s, u"Generated"_s, text);
        if (!session) {
            state.SkipWithError("the reading was refused");
            return;
        }
        benchmark::DoNotOptimize(session);
    }
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}

void BM_MakeSessionTablesAndLists(benchmark::State &state)
{
    const QString text = tablesAndLists(state.range(0) * megabyte);
    run(state, text);
}
BENCHMARK(BM_MakeSessionTablesAndLists)->Arg(1)->Unit(benchmark::kMillisecond);

std::unique_ptr<icu::BreakIterator> icuSentenceIterator()
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createSentenceInstance(icu::Locale("en@ss=standard"), status));
    return U_FAILURE(status) ? nullptr : std::move(iterator);
}

int64_t icuSentenceCount(icu::BreakIterator &iterator, const QString &text)
{
    const icu::UnicodeString unicode(
        false, reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
    iterator.setText(unicode);
    int64_t sentences = 0;
    for (int32_t p = iterator.first(); p != icu::BreakIterator::DONE; p = iterator.next())
        ++sentences;
    return sentences;
}

// A reading built from range(0) characters of prose, and ICU's sentence
// iterator over the same text as the yardstick, in turn: medians of each and
// their ratio. The sizes stay within the prepared-text ceiling, so a refusal
// fails the benchmark instead of being timed.
void BM_MakeSessionBesideIcu(benchmark::State &state)
{
    const QString text = prose(state.range(0));
    const auto iterator = icuSentenceIterator();
    if (!iterator) {
        state.SkipWithError("no ICU sentence iterator");
        return;
    }
    std::vector<double> ours, icu;
    for (auto _ : state) {
        auto start = bench::Clock::now();
        const auto session = TextPipeline::makeSession(u"Bench"_s, u"Generated"_s, text);
        ours.push_back(bench::millisecondsSince(start));
        if (!session) {
            state.SkipWithError("the reading was refused");
            return;
        }
        start = bench::Clock::now();
        benchmark::DoNotOptimize(icuSentenceCount(*iterator, text));
        icu.push_back(bench::millisecondsSince(start));
    }
    state.counters["characters"] = static_cast<double>(text.size());
    state.counters["makeSession_ms"] = bench::median(ours);
    state.counters["icu_ms"] = bench::median(icu);
    state.counters["makeSession_over_icu"] = bench::median(ours) / bench::median(icu);
}
// 1 MiB of characters and 3.9 million, just under the 4-million ceiling.
BENCHMARK(BM_MakeSessionBesideIcu)
    ->Arg(megabyte)
    ->Arg(3'900'000)
    ->ArgName("characters")
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SpokenFormNormalizer(benchmark::State &state)
{
    const QString text = numberHeavy(state.range(0) * megabyte / 4);
    for (auto _ : state)
        benchmark::DoNotOptimize(SpokenFormNormalizer::normalize(text));
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}
// In quarters of a megabyte: 1 MB and 4 MB show whether it stays linear.
BENCHMARK(BM_SpokenFormNormalizer)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

qsizetype characters(std::string_view value)
{
    qsizetype count = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
    return error == std::errc {} && end == value.data() + value.size() && count > 0 ? count : 0;
}

// One pass over `value` characters of generated prose in a fresh process, for
// its peak memory (bench/reading_memory.sh); prints the number of sentences.
// A refused reading exits 1.
int makeSessionOnce(std::string_view value)
{
    const qsizetype size = characters(value);
    if (size == 0)
        return 2;
    const auto session = TextPipeline::makeSession(u"Bench"_s, u"Generated"_s, prose(size));
    if (!session)
        return 1;
    std::printf("%lld\n", static_cast<long long>(session->sentences.size()));
    return 0;
}

int icuSentencesOnce(std::string_view value)
{
    const qsizetype size = characters(value);
    const auto iterator = icuSentenceIterator();
    if (size == 0 || !iterator)
        return 2;
    std::printf("%lld\n", static_cast<long long>(icuSentenceCount(*iterator, prose(size))));
    return 0;
}

const bench::RegisterBenchCommand makeSessionCommand({ "--make-session=", makeSessionOnce });
const bench::RegisterBenchCommand icuSentencesCommand({ "--icu-sentences=", icuSentencesOnce });

// What a new reading of a text file costs, for a memory measure around it
// (bench/intake_ceiling.sh): extraction, building, the save and the player's
// slot table (bench/import_peak.sh: the import alone, when it is refused).
// Prints the outcome, the sentences and the bytes saved.
int intake(std::string_view path)
{
    const auto extracted = TextPipeline::extractFile(QUrl::fromLocalFile(QString::fromLocal8Bit(path)));
    if (!extracted) {
        std::printf("refused: %s\n", qPrintable(FileImportError::userMessage(extracted.error())));
        return 0;
    }
    const auto reading = TextPipeline::makeSession(extracted->title, u"Benchmark"_s, extracted->text);
    if (!reading) {
        std::printf("refused: %s\n", qPrintable(reading.error().errorDescription()));
        return 0;
    }
    QTemporaryDir container;
    const LocalStore store([&container] { return std::optional(container.path()); });
    if (!store.save(*reading))
        return 1;
    SlotTable slots;
    slots.follow(*reading);
    const QFileInfo saved(*store.sessionDirectory(reading->id) + u"/session.json"_s);
    std::printf("accepted: %lld characters, %lld sentences, %lld slots, %lld bytes saved\n",
        static_cast<long long>(extracted->text.size()), static_cast<long long>(reading->sentences.size()),
        static_cast<long long>(slots.slots().size()), static_cast<long long>(saved.size()));
    return 0;
}

const bench::RegisterBenchCommand intakeCommand({ "--intake=", intake });

// What the program does with a text item of the hand-off inbox, for a memory
// measure around it (bench/import_peak.sh): the item read from the container,
// then its reading built. Prints the outcome.
int consumeInboxItem(std::string_view id)
{
    const QString itemID = QString::fromLatin1(id.data(), static_cast<qsizetype>(id.size()));
    const auto read = SharedInbox::read(itemID);
    if (!read) {
        if (!SharedInbox::hasOversizedRecord(itemID))
            return 1;
        std::printf(
            "refused: %s\n", qPrintable(TextPipeline::PipelineError::textTooLarge().errorDescription()));
        return 0;
    }
    const auto reading
        = TextPipeline::makeSession(u"Shared"_s, u"Shared"_s, read->item.text.value_or(QString()));
    if (!reading) {
        std::printf("refused: %s\n", qPrintable(reading.error().errorDescription()));
        return 0;
    }
    std::printf("accepted: %lld sentences\n", static_cast<long long>(reading->sentences.size()));
    return 0;
}

const bench::RegisterBenchCommand consumeInboxItemCommand({ "--consume-inbox-item=", consumeInboxItem });

} // namespace
