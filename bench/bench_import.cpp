// Document import: HTML, Markdown, RTF and PDF to prepared text, and degenerate inputs
// that would make a backtracking pattern quadratic.
//   bench_import                        runs the benchmarks (the PDF one reads ORAVEL_BENCH_PDF=<file>,
//                                       by default the three-page test fixture)
//   bench_import --write-inputs=DIR     writes page.html (2 MB), notes.md (1 MB) and letter.rtf (10 pages)
//   bench_import --extract=FILE         extracts FILE five times, prints the best time in ms
#include "import/HtmlToText.h"
#include "import/MarkdownToText.h"
#include "import/PdfText.h"
#include "import/TextPipelineExtraction.h"
#include "platform/rtf/RtfReader.h"
#include "support/BenchMain.h"

#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string_view>

using namespace oravel;

namespace {

// Appends whole copies of the piece, each occurrence of {n} replaced by the copy's number from 0,
// until at least size UTF-16 units are there. The last copy is not cut, so the result may run past
// size. The piece must not be empty, or the loop would never end.
QString repeatedTo(qsizetype size, const QString &piece)
{
    QString out;
    // Room for one piece beyond size covers the last copy's overshoot; numbers longer than the
    // three characters of {n} can still cause a reallocation, which costs only time.
    out.reserve(size + piece.size());
    // The length is tested before each append: the 7 units of "![alt](" against 1048576 give
    // 149797 copies, 1048579 units.
    for (int i = 0; out.size() < size; ++i)
        out += QString(piece).replace(QStringLiteral("{n}"), QString::number(i));
    return out;
}

QString htmlPage()
{
    // The script holds bare <, > and && and the style holds braces, so the converter meets
    // characters that look like markup but are raw element content.
    const QString head = QStringLiteral(
        "<!doctype html><html><head><title>Harbour news</title><style>body{font:16px serif}</style>"
        "<script>window.track = function () { return 1 < 2 && 3 > 2; };</script></head><body>"
        "<header><a href='/'>Home</a></header><nav><ul><li><a href='/a'>A</a></li><li><a "
        "href='/b'>B</a></li></ul></nav>");
    // One section mixes entities, inline tags, a figure with both alt text and caption, a list and
    // a table; {n} keeps anchors, links and image addresses different from copy to copy.
    const QString section = QStringLiteral(
        "<h2 id='s{n}'>Section {n}: tides &amp; ferries</h2>"
        "<p>The morning ferry left at <b>seven</b>, a little late because of fog &ndash; the <a "
        "href='/log/{n}'>log</a> "
        "says so. Passengers waited on the quay &quot;patiently&quot;, as the captain put it.</p>"
        "<p>Timetables change in <i>spring</i> and autumn; check the board before you travel.<br>Tickets are "
        "sold "
        "on board &amp; at the kiosk.</p>"
        "<figure><img src='https://example.org/img/{n}.jpg' alt='The quay at dawn' width='800' height='533'>"
        "<figcaption>The quay at dawn, section {n}</figcaption></figure>"
        "<ul><li>First crossing at seven</li><li>Last crossing at nine</li></ul>"
        "<table><caption>Fares</caption><tr><th>Ticket</th><th>Price</th></tr><tr><td>Single</td><td>4</td></"
        "tr>"
        "<tr><td>Return</td><td>7</td></tr></table>"
        "<div class='note'><p>Dogs travel free.</p></div>");
    // Only the sections count towards the 2 Mi units; head and footer come on top.
    return head + repeatedTo(2 * 1024 * 1024, section)
        + QStringLiteral("<footer>© Harbour</footer></body></html>");
}

QString markdownNotes()
{
    // The piece ends in a blank line, so the quote is closed before the next copy's heading. It
    // holds both image forms, Markdown's own and a raw img tag.
    return repeatedTo(1024 * 1024,
        QStringLiteral(
            "## Part {n} ##\n\nSome *emphasis*, a [link](https://example.org/{n}) and `code`. The tide turns "
            "at noon; "
            "the ferry waits for it.\n\n- one item\n- another item\n\n![Chart {n}](charts/{n}.png "
            "\"Chart\")\n\n"
            "<img src=\"https://example.org/{n}.png\" alt=\"Photo of the harbour\" width=\"640\">\n\n"
            "> A quoted line about boats.\n\n"));
}

QByteArray rtfLetter()
{
    // With uc1 one fallback character follows each Unicode escape, so the ? after u8220 belongs to
    // the escape and is not text. The 'e9 escape is é in code page 1252. The outer group opened
    // here is closed by the brace added on return.
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}"
                     "{\\colortbl;\\red0\\green0\\blue0;}{\\*\\generator Writer;}\\uc1\n";
    for (int page = 0; page < 10; ++page) {
        for (int paragraph = 0; paragraph < 12; ++paragraph)
            rtf += "\\pard\\f0\\fs24 The caf\\'e9 by the harbour opens at seven; {\\b ferries} leave every "
                   "hour "
                   "and the \\u8220?timetable\\u8221? changes in spring. Passengers wait on the quay, "
                   "tickets in "
                   "hand, while gulls circle the masts and the tide turns.\\par\n";
        // Each page ends in a table of two rows and two columns; cellx gives the right edge of a
        // cell, not its width, so both columns are 3000 twips wide.
        rtf += "\\trowd\\cellx3000\\cellx6000 Ticket\\cell Price\\cell\\row\\trowd\\cellx3000\\cellx6000 "
               "Single\\cell "
               "4\\cell\\row\\page\n";
    }
    return rtf + "}";
}

// Inputs on which a backtracking search retries from every position.
QString degenerate(std::string_view name)
{
    // At this length quadratic work means about 10^12 steps, so it stands out clearly from a
    // linear pass.
    constexpr qsizetype size = 1024 * 1024;
    if (name == "unterminated-tags")
        return repeatedTo(size, QStringLiteral("<"));
    if (name == "unterminated-script")
        return repeatedTo(size, QStringLiteral("<script x"));
    // None of the four elements is ever closed, so a search for an end tag runs to the end of the
    // input from each start.
    if (name == "unclosed-elements")
        return repeatedTo(size, QStringLiteral("<figure><h1><table><nav>text"));
    // The only input made of a single complete tag: the cost lies in one attribute name of 1048576
    // letters.
    if (name == "long-attribute-names")
        return QStringLiteral("<img ") + QString(size, u'a') + u'>';
    if (name == "unterminated-markdown-images")
        return repeatedTo(size, QStringLiteral("![alt]("));
    // The b after the spaces keeps them from being trailing, so a pattern for trailing space fails
    // at the end of the run and may retry from each space in it.
    if (name == "heading-space-runs")
        return QStringLiteral("# a") + QString(size, u' ') + QStringLiteral("b\n");
    if (name == "unterminated-markers")
        return repeatedTo(size, QStringLiteral("\uE002ORVIMGSLOT:x"));
    // Every name not matched above ends here, "entity-fragments" among them; a new input needs its
    // own branch before this line.
    return repeatedTo(size, QStringLiteral("&amp"));
}

void BM_HtmlToText(benchmark::State &state)
{
    const QString html = htmlPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(TextPipeline::htmlToText(html, std::nullopt, std::nullopt));
    // QString holds two bytes per unit, so the rate is for the text in memory, about twice the
    // size of the same page as UTF-8.
    state.SetBytesProcessed(state.iterations() * html.size() * 2);
}
BENCHMARK(BM_HtmlToText)->Unit(benchmark::kMillisecond);

void BM_MarkdownToText(benchmark::State &state)
{
    const QString markdown = markdownNotes();
    for (auto _ : state)
        benchmark::DoNotOptimize(TextPipeline::markdownToText(markdown, std::nullopt));
    state.SetBytesProcessed(state.iterations() * markdown.size() * 2);
}
BENCHMARK(BM_MarkdownToText)->Unit(benchmark::kMillisecond);

void BM_RtfToText(benchmark::State &state)
{
    const QByteArray rtf = rtfLetter();
    for (auto _ : state)
        benchmark::DoNotOptimize(RtfReader::plainText(rtf));
    // No factor of two here: the letter is already 8-bit data.
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_RtfToText)->Unit(benchmark::kMicrosecond);

void BM_PdfText(benchmark::State &state)
{
    QFile file(
        qEnvironmentVariable("ORAVEL_BENCH_PDF", QStringLiteral(ORAVEL_TEST_DATA "/import/three-pages.pdf")));
    // Opened once, outside the timed loop, so only reading the text is measured. A file that
    // cannot be opened is passed on as empty bytes.
    auto document = PdfDocument::open(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    // Returning here keeps the loop from dereferencing a document that does not exist.
    if (!document) {
        state.SkipWithError("ORAVEL_BENCH_PDF is not a readable PDF");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(TextPipeline::pdfText(*document));
}
// The pages are read by a few workers: the CPU column counts every thread of the process.
BENCHMARK(BM_PdfText)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DegenerateHtml(benchmark::State &state, std::string_view name)
{
    const QString input = degenerate(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(TextPipeline::htmlToText(input, std::nullopt, std::nullopt));
}
void BM_DegenerateMarkdown(benchmark::State &state, std::string_view name)
{
    const QString input = degenerate(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(TextPipeline::markdownToText(input, std::nullopt));
}
void BM_DegenerateTitle(benchmark::State &state, std::string_view name)
{
    const QString input = degenerate(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(TextPipeline::titleForPastedText(input));
}
// The second argument only labels the case in the results; the string is what degenerate()
// compares, so it must match a branch there exactly.
BENCHMARK_CAPTURE(BM_DegenerateHtml, unterminated_tags, "unterminated-tags")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DegenerateHtml, unterminated_script, "unterminated-script")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DegenerateHtml, unclosed_elements, "unclosed-elements")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DegenerateHtml, long_attribute_names, "long-attribute-names")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DegenerateHtml, entity_fragments, "entity-fragments")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DegenerateMarkdown, unterminated_images, "unterminated-markdown-images")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DegenerateMarkdown, heading_space_runs, "heading-space-runs")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DegenerateMarkdown, unterminated_tags, "unterminated-tags")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DegenerateTitle, unterminated_markers, "unterminated-markers")
    ->Unit(benchmark::kMillisecond);

// Returns 0 once all three files are written and 1 at the first failure, leaving the files before
// it in place. The folder must exist, as QFile does not create it.
int writeInputs(std::string_view folder)
{
    const std::pair<const char *, QByteArray> files[] = { { "page.html", htmlPage().toUtf8() },
        { "notes.md", markdownNotes().toUtf8() }, { "letter.rtf", rtfLetter() } };
    for (const auto &[name, bytes] : files) {
        QFile file(QString::fromLocal8Bit(folder) + u'/' + QString::fromLatin1(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
    }
    return 0;
}

int extract(std::string_view path)
{
    // -1 stands for no run yet, because 0 is a valid time: a run under one millisecond counts as
    // 0.
    qint64 best = -1;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        const auto result = TextPipeline::extractFile(QUrl::fromLocalFile(QString::fromLocal8Bit(path)));
        // Read before the result is checked or destroyed, so neither is part of the time.
        const qint64 elapsed = timer.elapsed();
        // One failed run ends the command with 1 and prints no time.
        if (!result)
            return 1;
        best = best < 0 ? elapsed : std::min(best, elapsed);
    }
    std::printf("%lld\n", static_cast<long long>(best));
    return 0;
}

const bench::RegisterBenchCommand writeInputsCommand({ "--write-inputs=", writeInputs });
const bench::RegisterBenchCommand extractCommand({ "--extract=", extract });

} // namespace
