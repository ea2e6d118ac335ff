// Image placement in documents that are mostly pictures: a sentence, N images
// with no text between them, a sentence; from the source to prepared text with
// every image's context (target: 1 000 images in any format within 1 s).
#include "../tests/import/PictureDocuments.h"
#include "docx/WordDocumentEngine.h"
#include "import/HtmlToText.h"
#include "import/MarkdownToText.h"
#include "support/BenchMain.h"

#include <benchmark/benchmark.h>

using namespace oravel;
using namespace oravel::TextPipeline;
using namespace oravel::test;

namespace {

void BM_PlacementHtml(benchmark::State &state)
{
    const QString page = htmlWithPictures(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(htmlToText(page, std::nullopt, std::nullopt));
}
BENCHMARK(BM_PlacementHtml)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PlacementMarkdown(benchmark::State &state)
{
    const QString text = markdownWithPictures(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(markdownToText(text, std::nullopt));
}
BENCHMARK(BM_PlacementMarkdown)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PlacementWord(benchmark::State &state)
{
    const QByteArray package = wordWithPictures(int(state.range(0)));
    for (auto _ : state) {
        const auto document = WordDocumentEngine::convertData(package);
        if (!document) {
            state.SkipWithError("the converter refused the document");
            return;
        }
        benchmark::DoNotOptimize(htmlToText(document->html, std::nullopt, std::nullopt));
    }
}
BENCHMARK(BM_PlacementWord)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
