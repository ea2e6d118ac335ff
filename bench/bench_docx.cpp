// The Word converter on generated documents of 100 and 1000 pages: headings,
// paragraphs with formatted runs, lists, tables and a few real PNG pictures;
// beside it, its bounds: a libxml2 SAX pass that does nothing over the main
// part as the converter gets it (inflated from the package by libzip, CRC
// checked, pushed in pieces: like with like), and libxml2 building and freeing
// the tree of the inflated part.
//
//   bench_docx                          Google Benchmark runs (time, peak memory)
//   bench_docx --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//              --benchmark_report_aggregates_only=true
//                                       the same, as medians of interleaved runs
//   bench_docx --write-documents=DIR    writes document-100.docx, document-1000.docx and document-1600.docx
//   bench_docx --convert=FILE           converts FILE five times, prints the best time in ms
//   bench_docx --beside-sax=FILE        converts FILE and makes the SAX pass of its package in turn,
//                                       prints the medians in ms and converter / SAX
//   bench_docx --peak=FILE              converts FILE once in this fresh process, prints the rise of
//                                       the peak resident set (getrusage) and the envelope's size, in MiB

#include "../tests/docx-engine/DocxTestPackage.h"
#include "support/BenchMain.h"
#include "support/PairedRuns.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <malloc.h>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <vector>
#include <zip.h>

using namespace oravel::test::docx;

namespace {

constexpr int kPicturesEvery = 20; // pages

class Words {
public:
    std::string sentence(int words)
    {
        static constexpr std::string_view kVocabulary[] = { "reading", "voice", "table", "report", "quarter",
            "growth", "market", "summary", "figure", "analysis", "budget", "team", "project", "result",
            "review", "design", "plan", "history", "river", "station", "morning", "letter", "account",
            "record", "number", "value", "detail", "chapter", "notes", "question" };
        std::string text;
        for (int i = 0; i < words; ++i) {
            if (i > 0)
                text += ' ';
            text += kVocabulary[next() % std::size(kVocabulary)];
        }
        return text + '.';
    }

private:
    std::uint32_t next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    std::uint32_t m_state = 12345;
};

std::string run(std::string_view text, bool bold = false)
{
    return std::string("<w:r>") + (bold ? "<w:rPr><w:b/></w:rPr>" : "") + R"(<w:t xml:space="preserve">)"
        + std::string(text) + "</w:t></w:r>";
}

std::string page(int number, Words &words)
{
    std::string xml = R"(<w:p><w:pPr><w:pStyle w:val="Heading2"/></w:pPr>)"
        + run("Section " + std::to_string(number)) + "</w:p>";
    for (int i = 0; i < 5; ++i)
        xml += "<w:p>" + run(words.sentence(12), true) + run(" " + words.sentence(70)) + "</w:p>";
    for (int i = 0; i < 4; ++i)
        xml += R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr>)"
            + run(words.sentence(8)) + "</w:p>";
    if (number % 2 == 0) {
        xml += R"(<w:tbl><w:tblGrid><w:gridCol/><w:gridCol/><w:gridCol/><w:gridCol/></w:tblGrid>)";
        for (int row = 0; row < 8; ++row) {
            xml += row == 0 ? "<w:tr><w:trPr><w:tblHeader/></w:trPr>" : "<w:tr>";
            for (int column = 0; column < 4; ++column)
                xml += "<w:tc><w:p>"
                    + run(row == 0 ? "Heading " + std::to_string(column + 1) : words.sentence(3))
                    + "</w:p></w:tc>";
            xml += "</w:tr>";
        }
        xml += "</w:tbl>";
    }
    if (number % kPicturesEvery == 0)
        xml += "<w:p>"
            + picture("rId" + std::to_string(number / kPicturesEvery), R"( descr="Chart of the section")")
            + "</w:p>";
    return xml;
}

std::string readFile(std::string_view path)
{
    std::ifstream file(std::string(path), std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

// Real PNG files of 18 to 150 KB, taken in turn; empty when the test data is missing.
std::string pictureData(int seed)
{
    static constexpr std::string_view kPictures[] = { "noise.png", "screenshot.png", "slide.png" };
    return readFile(std::string(ORAVEL_TEST_DATA "/import/")
        + std::string(kPictures[static_cast<std::size_t>(seed) % std::size(kPictures)]));
}

std::string generateBody(int pages)
{
    Words words;
    std::string body;
    for (int number = 1; number <= pages; ++number)
        body += page(number, words);
    return body;
}

std::string generateDocument(int pages)
{
    PackageParts parts { .body = generateBody(pages) };
    for (int i = 1; i <= pages / kPicturesEvery; ++i) {
        const std::string name = "media/image" + std::to_string(i) + ".png";
        parts.relationships += relationship("rId" + std::to_string(i), name);
        parts.extra.push_back(
            { .name = "word/" + name, .data = pictureData(i), .method = ZipMethod::Stored });
    }
    // Other readers find the main part through the package relationships.
    parts.extra.push_back({ .name = "_rels/.rels",
        .data = relationshipsXml(relationship("rId1", "word/document.xml",
            "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument")) });
    return docxPackage(parts);
}

const std::string &document(int pages)
{
    static std::map<int, std::string> documents;
    auto found = documents.find(pages);
    if (found == documents.end())
        found = documents.emplace(pages, generateDocument(pages)).first;
    return found->second;
}

// The package's "word/document.xml", as the converter reads it.
const std::string &mainPart(int pages)
{
    static std::map<int, std::string> parts;
    auto found = parts.find(pages);
    if (found == parts.end())
        found = parts.emplace(pages, documentXml(generateBody(pages))).first;
    return found->second;
}

long statusKiB(std::string_view field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field))
            return std::stol(line.substr(field.size()));
    return 0;
}

// The rise of the resident set's high-water mark over one run.
template <class Run> double peakMiBOf(Run run)
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKiB("VmRSS:");
    run();
    return static_cast<double>(statusKiB("VmHWM:") - before) / 1024.0;
}

// Whether the package converted to an envelope with no error.
bool convertOnce(const std::string &bytes)
{
    const char *json = docx_convert(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
    const bool converted = std::string_view(json).find(R"("error":{)") == std::string_view::npos;
    docx_free_string(json);
    return converted;
}

// The converter's parse options, so that the bounds parse as it does.
constexpr int kParseOptions
    = XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_IGNORE_ENC | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// SAX2 callbacks that do nothing: the least any streaming walk costs.
xmlSAXHandler idleHandler()
{
    xmlSAXHandler handler {};
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = [](void *, const xmlChar *, const xmlChar *, const xmlChar *, int,
                                 const xmlChar **, int, int, const xmlChar **) {};
    handler.endElementNs = [](void *, const xmlChar *, const xmlChar *, const xmlChar *) {};
    handler.characters = [](void *, const xmlChar *, int) {};
    return handler;
}

// The main part as the converter gets it: opened in the package with libzip,
// inflated and CRC-checked in pieces, each pushed into the SAX parser.
bool saxPassOfPackage(const std::string &bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t *archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        return false;
    }
    zip_file_t *part = zip_fopen(archive, "word/document.xml", 0);
    bool parsed = part != nullptr;
    if (part) {
        xmlSAXHandler handler = idleHandler();
        xmlParserCtxtPtr context = xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr);
        xmlCtxtUseOptions(context, kParseOptions);
        std::vector<char> buffer(64 * 1024);
        zip_int64_t read = 0;
        while (parsed && (read = zip_fread(part, buffer.data(), buffer.size())) > 0)
            parsed = xmlParseChunk(context, buffer.data(), static_cast<int>(read), 0) == 0;
        parsed = parsed && read == 0 && xmlParseChunk(context, nullptr, 0, 1) == 0;
        xmlFreeParserCtxt(context);
        parsed = zip_fclose(part) == 0 && parsed;
    }
    zip_close(archive);
    return parsed;
}

bool treeBuildAndFree(const std::string &xml)
{
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, kParseOptions);
    const bool built = doc != nullptr;
    xmlFreeDoc(doc);
    return built;
}

// One pass over an input made from a document of range(0) pages: the
// package for the converter and the SAX bound, the inflated main part for the
// tree bound. A pass that fails measures nothing and fails the benchmark.
template <const std::string &(*Input)(int), bool (*Pass)(const std::string &)>
void BM_Pass(benchmark::State &state)
{
    const int pages = static_cast<int>(state.range(0));
    const std::string &input = Input(pages);
    bool passed = true;
    const double peak = peakMiBOf([&] { passed = Pass(input); });
    for (auto _ : state) {
        if (!passed) {
            state.SkipWithError("the pass failed");
            return;
        }
        passed = Pass(input);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    state.counters["inputMiB"] = static_cast<double>(input.size()) / (1024.0 * 1024.0);
    state.counters["mainPartMiB"] = static_cast<double>(mainPart(pages).size()) / (1024.0 * 1024.0);
    state.counters["peakMiB"] = peak;
}
// 1600 pages make a main part of about 9 MB.
BENCHMARK(BM_Pass<document, convertOnce>)
    ->Name("BM_ConvertDocx")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(1600)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pass<document, saxPassOfPackage>)
    ->Name("BM_SaxPassOfPackage")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(1600)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pass<mainPart, treeBuildAndFree>)
    ->Name("BM_TreeBuildAndFreeOfMainPart")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(1600)
    ->Unit(benchmark::kMillisecond);

struct BesideSax {
    double convertMs = 0;
    double saxMs = 0;
};

// The converter and the SAX pass of the same package in turn, `runs` times:
// medians; none when either fails.
std::optional<BesideSax> besideSax(const std::string &package, int runs)
{
    std::vector<double> converter, sax;
    for (int i = 0; i < runs; ++i) {
        auto start = oravel::bench::Clock::now();
        if (!convertOnce(package))
            return std::nullopt;
        converter.push_back(oravel::bench::millisecondsSince(start));
        start = oravel::bench::Clock::now();
        if (!saxPassOfPackage(package))
            return std::nullopt;
        sax.push_back(oravel::bench::millisecondsSince(start));
    }
    return BesideSax { oravel::bench::median(converter), oravel::bench::median(sax) };
}

void BM_ConverterBesideSax(benchmark::State &state)
{
    const std::string &package = document(static_cast<int>(state.range(0)));
    std::optional<BesideSax> medians;
    for (auto _ : state) {
        medians = besideSax(package, 7);
        if (!medians) {
            state.SkipWithError("the conversion or the SAX pass failed");
            return;
        }
    }
    state.counters["convert_ms"] = medians->convertMs;
    state.counters["sax_ms"] = medians->saxMs;
    state.counters["convert_over_sax"] = medians->convertMs / medians->saxMs;
}
BENCHMARK(BM_ConverterBesideSax)
    ->Arg(100)
    ->Arg(1000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Shapes that would cost quadratic time if a test rescanned its siblings or
// its surroundings for every node: each must convert in about linear time.
std::string degenerateBody(int shape)
{
    constexpr int kCount = 50'000;
    std::string body;
    const auto repeat = [&](std::string_view piece) {
        for (int i = 0; i < kCount; ++i)
            body += piece;
    };
    switch (shape) {
    case 0: // one run holding many paragraphs
        body = "<w:r>";
        repeat(paragraph("p"));
        body += "</w:r>";
        break;
    case 1: // many fallbacks without a choice
        body = "<mc:AlternateContent>";
        repeat("<mc:Fallback>" + paragraph("f") + "</mc:Fallback>");
        body += "</mc:AlternateContent>";
        break;
    case 2: // many choices after many other elements
        body = "<mc:AlternateContent>";
        repeat("<x/>");
        repeat("<mc:Choice>" + paragraph("c") + "</mc:Choice>");
        body += "</mc:AlternateContent>";
        break;
    default: // white space, then many pictures in one drawing
        body = R"(<w:p><w:r><w:t xml:space="preserve">)" + std::string(kCount, ' ') + "</w:t><w:drawing>";
        repeat(R"(<a:blip r:embed="rId1"/>)");
        body += R"(<wp:docPr descr="last"/></w:drawing></w:r></w:p>)";
    }
    return docxPackage(PackageParts { .body = body,
        .relationships = relationship("rId1", "media/a.gif"),
        .extra = { { .name = "word/media/a.gif", .data = "GIF" } } });
}

void BM_ConvertDegenerate(benchmark::State &state)
{
    const std::string bytes = degenerateBody(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const char *json = docx_convert(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
        benchmark::DoNotOptimize(json);
        docx_free_string(json);
    }
}
BENCHMARK(BM_ConvertDegenerate)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

int writeDocuments(std::string_view folder)
{
    for (const int pages : { 100, 1000, 1600 }) {
        const std::string path = std::string(folder) + "/document-" + std::to_string(pages) + ".docx";
        std::ofstream(path, std::ios::binary) << document(pages);
    }
    return 0;
}

int convertFile(std::string_view path)
{
    const std::string bytes = readFile(path);
    double best = 1e30;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        docx_free_string(docx_convert(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()));
        best = std::min(best,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("%.2f\n", best);
    return 0;
}

long peakRssKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One conversion only: in a process that has converted before, freed memory
// kept by the allocator would hide part of the rise.
int peakOfFile(std::string_view path)
{
    const std::string bytes = readFile(path);
    malloc_trim(0);
    const long before = peakRssKiB();
    const char *json = docx_convert(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
    const long after = peakRssKiB();
    std::printf("peak rise %.2f MiB, envelope %.2f MiB\n", static_cast<double>(after - before) / 1024.0,
        static_cast<double>(std::strlen(json)) / (1024.0 * 1024.0));
    docx_free_string(json);
    return 0;
}

int besideSaxOfFile(std::string_view path)
{
    const auto medians = besideSax(readFile(path), 9);
    if (!medians)
        return 1;
    std::printf("converter %.2f ms, SAX pass of the package %.2f ms, converter / SAX %.2f\n",
        medians->convertMs, medians->saxMs, medians->convertMs / medians->saxMs);
    return 0;
}

const oravel::bench::RegisterBenchCommand writeDocumentsCommand({ "--write-documents=", writeDocuments });
const oravel::bench::RegisterBenchCommand convertCommand({ "--convert=", convertFile });
const oravel::bench::RegisterBenchCommand besideSaxCommand({ "--beside-sax=", besideSaxOfFile });
const oravel::bench::RegisterBenchCommand peakCommand({ "--peak=", peakOfFile });

} // namespace
