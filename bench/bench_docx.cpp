// The Word converter on generated documents of 100 and 1000 pages: headings,
// paragraphs with formatted runs, lists, tables and a few pictures; beside it,
// over the same "word/document.xml", its bounds: a libxml2 SAX pass that does
// nothing and libxml2 building and freeing the tree of the part.
//
//   bench_docx                          Google Benchmark runs (time, peak memory)
//   bench_docx --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//              --benchmark_report_aggregates_only=true
//                                       the same, as medians of interleaved runs
//   bench_docx --write-documents=DIR    writes document-100.docx, document-1000.docx and document-1600.docx
//   bench_docx --convert=FILE           converts FILE five times, prints the best time in ms
//   bench_docx --peak=FILE              converts FILE once in this fresh process, prints the rise of
//                                       the peak resident set (getrusage) and the envelope's size, in MiB

#include "../tests/docx-engine/DocxTestPackage.h"
#include "support/BenchMain.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

using namespace oravel::test::docx;

namespace {

constexpr int kPicturesEvery = 20;  // pages

class Words {
public:
    std::string sentence(int words)
    {
        static constexpr std::string_view kVocabulary[] = {
            "reading", "voice",  "table",   "report", "quarter", "growth", "market", "summary", "figure", "analysis",
            "budget",  "team",   "project", "result", "review",  "design", "plan",   "history", "river",  "station",
            "morning", "letter", "account", "record", "number",  "value",  "detail", "chapter", "notes",  "question"};
        std::string text;
        for (int i = 0; i < words; ++i) {
            if (i > 0) text += ' ';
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
    return std::string("<w:r>") + (bold ? "<w:rPr><w:b/></w:rPr>" : "") + R"(<w:t xml:space="preserve">)" +
           std::string(text) + "</w:t></w:r>";
}

std::string page(int number, Words &words)
{
    std::string xml = R"(<w:p><w:pPr><w:pStyle w:val="Heading2"/></w:pPr>)" + run("Section " + std::to_string(number)) +
                      "</w:p>";
    for (int i = 0; i < 5; ++i)
        xml += "<w:p>" + run(words.sentence(12), true) + run(" " + words.sentence(70)) + "</w:p>";
    for (int i = 0; i < 4; ++i)
        xml += R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr>)" +
               run(words.sentence(8)) + "</w:p>";
    if (number % 2 == 0) {
        xml += R"(<w:tbl><w:tblGrid><w:gridCol/><w:gridCol/><w:gridCol/><w:gridCol/></w:tblGrid>)";
        for (int row = 0; row < 8; ++row) {
            xml += row == 0 ? "<w:tr><w:trPr><w:tblHeader/></w:trPr>" : "<w:tr>";
            for (int column = 0; column < 4; ++column)
                xml += "<w:tc><w:p>" + run(row == 0 ? "Heading " + std::to_string(column + 1) : words.sentence(3)) +
                       "</w:p></w:tc>";
            xml += "</w:tr>";
        }
        xml += "</w:tbl>";
    }
    if (number % kPicturesEvery == 0)
        xml += "<w:p>" + picture("rId" + std::to_string(number / kPicturesEvery), R"( descr="Chart of the section")") +
               "</w:p>";
    return xml;
}

// About 30 KB of picture data that does not compress away.
std::string pictureData(int seed)
{
    std::string data = "\x89PNG\r\n\x1a\n";
    std::uint32_t state = static_cast<std::uint32_t>(seed);
    while (data.size() < 30'000) {
        state = state * 1103515245u + 12345u;
        data += static_cast<char>(state >> 16);
    }
    return data;
}

std::string generateBody(int pages)
{
    Words words;
    std::string body;
    for (int number = 1; number <= pages; ++number) body += page(number, words);
    return body;
}

std::string generateDocument(int pages)
{
    PackageParts parts{.body = generateBody(pages)};
    for (int i = 1; i <= pages / kPicturesEvery; ++i) {
        const std::string name = "media/image" + std::to_string(i) + ".png";
        parts.relationships += relationship("rId" + std::to_string(i), name);
        parts.extra.push_back({.name = "word/" + name, .data = pictureData(i), .method = ZipMethod::Stored});
    }
    // Other readers find the main part through the package relationships.
    parts.extra.push_back(
        {.name = "_rels/.rels",
         .data = relationshipsXml(relationship(
             "rId1", "word/document.xml",
             "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument"))});
    return docxPackage(parts);
}

const std::string &document(int pages)
{
    static std::map<int, std::string> documents;
    auto found = documents.find(pages);
    if (found == documents.end()) found = documents.emplace(pages, generateDocument(pages)).first;
    return found->second;
}

// The package's "word/document.xml", as the converter reads it.
const std::string &mainPart(int pages)
{
    static std::map<int, std::string> parts;
    auto found = parts.find(pages);
    if (found == parts.end()) found = parts.emplace(pages, documentXml(generateBody(pages))).first;
    return found->second;
}

long statusKiB(std::string_view field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field)) return std::stol(line.substr(field.size()));
    return 0;
}

// The rise of the resident set's high-water mark over one run.
template <class Run>
double peakMiBOf(Run run)
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKiB("VmRSS:");
    run();
    return static_cast<double>(statusKiB("VmHWM:") - before) / 1024.0;
}

void convertOnce(const std::string &bytes)
{
    docx_free_string(docx_convert(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()));
}

// The converter's parse options, so that the bounds parse as it does.
constexpr int kParseOptions =
    XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_IGNORE_ENC | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// A SAX2 pass whose callbacks do nothing: the least any streaming walk costs.
void saxPass(const std::string &xml)
{
    xmlSAXHandler handler{};
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = [](void *, const xmlChar *, const xmlChar *, const xmlChar *, int, const xmlChar **, int,
                                int, const xmlChar **) {};
    handler.endElementNs = [](void *, const xmlChar *, const xmlChar *, const xmlChar *) {};
    handler.characters = [](void *, const xmlChar *, int) {};
    xmlParserCtxtPtr context = xmlCreateMemoryParserCtxt(xml.data(), static_cast<int>(xml.size()));
    xmlCtxtUseOptions(context, kParseOptions);
    *context->sax = handler;
    context->userData = context;
    benchmark::DoNotOptimize(xmlParseDocument(context));
    xmlFreeParserCtxt(context);
}

void treeBuildAndFree(const std::string &xml)
{
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, kParseOptions);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
}

// One pass over an input made from a document of range(0) pages: the
// package for the converter, the main part for its bounds.
template <const std::string &(*Input)(int), void (*Pass)(const std::string &)>
void BM_Pass(benchmark::State &state)
{
    const int pages = static_cast<int>(state.range(0));
    const std::string &input = Input(pages);
    const double peak = peakMiBOf([&] { Pass(input); });
    for (auto _ : state) Pass(input);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    state.counters["inputMiB"] = static_cast<double>(input.size()) / (1024.0 * 1024.0);
    state.counters["mainPartMiB"] = static_cast<double>(mainPart(pages).size()) / (1024.0 * 1024.0);
    state.counters["peakMiB"] = peak;
}
// 1600 pages make a main part of about 9 MB.
BENCHMARK(BM_Pass<document, convertOnce>)->Name("BM_ConvertDocx")->Arg(100)->Arg(1000)->Arg(1600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pass<mainPart, saxPass>)->Name("BM_SaxPassOfMainPart")->Arg(100)->Arg(1000)->Arg(1600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pass<mainPart, treeBuildAndFree>)
    ->Name("BM_TreeBuildAndFreeOfMainPart")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(1600)
    ->Unit(benchmark::kMillisecond);

// Shapes that would cost quadratic time if a test rescanned its siblings or
// its surroundings for every node: each must convert in about linear time.
std::string degenerateBody(int shape)
{
    constexpr int kCount = 50'000;
    std::string body;
    const auto repeat = [&](std::string_view piece) {
        for (int i = 0; i < kCount; ++i) body += piece;
    };
    switch (shape) {
    case 0:  // one run holding many paragraphs
        body = "<w:r>";
        repeat(paragraph("p"));
        body += "</w:r>";
        break;
    case 1:  // many fallbacks without a choice
        body = "<mc:AlternateContent>";
        repeat("<mc:Fallback>" + paragraph("f") + "</mc:Fallback>");
        body += "</mc:AlternateContent>";
        break;
    case 2:  // many choices after many other elements
        body = "<mc:AlternateContent>";
        repeat("<x/>");
        repeat("<mc:Choice>" + paragraph("c") + "</mc:Choice>");
        body += "</mc:AlternateContent>";
        break;
    default:  // white space, then many pictures in one drawing
        body = R"(<w:p><w:r><w:t xml:space="preserve">)" + std::string(kCount, ' ') + "</w:t><w:drawing>";
        repeat(R"(<a:blip r:embed="rId1"/>)");
        body += R"(<wp:docPr descr="last"/></w:drawing></w:r></w:p>)";
    }
    return docxPackage(PackageParts{.body = body,
                                    .relationships = relationship("rId1", "media/a.gif"),
                                    .extra = {{.name = "word/media/a.gif", .data = "GIF"}}});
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
    for (const int pages : {100, 1000, 1600}) {
        const std::string path = std::string(folder) + "/document-" + std::to_string(pages) + ".docx";
        std::ofstream(path, std::ios::binary) << document(pages);
    }
    return 0;
}

std::string readFile(std::string_view path)
{
    std::ifstream file(std::string(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

int convertFile(std::string_view path)
{
    const std::string bytes = readFile(path);
    double best = 1e30;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        docx_free_string(docx_convert(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()));
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("%.2f\n", best);
    return 0;
}

long peakRssKiB()
{
    rusage usage{};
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

const oravel::bench::RegisterBenchCommand writeDocumentsCommand({"--write-documents=", writeDocuments});
const oravel::bench::RegisterBenchCommand convertCommand({"--convert=", convertFile});
const oravel::bench::RegisterBenchCommand peakCommand({"--peak=", peakOfFile});

}  // namespace
