#include "BenchMain.h"

#include <benchmark/benchmark.h>

namespace oravel::bench {

namespace {

// The reporter the command line asks for, noting whether any run ended in an
// error: a refused input or nothing measured is a failed benchmark, not a figure.
class FailureNotingReporter final : public benchmark::BenchmarkReporter {
public:
    explicit FailureNotingReporter(benchmark::BenchmarkReporter &shown)
        : m_shown(shown)
    {
    }
    bool ReportContext(const Context &context) override { return m_shown.ReportContext(context); }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            m_failed = m_failed || run.error_occurred;
        m_shown.ReportRuns(runs);
    }
    void Finalize() override { m_shown.Finalize(); }
    [[nodiscard]] bool failed() const { return m_failed; }

private:
    benchmark::BenchmarkReporter &m_shown;
    bool m_failed = false;
};

} // namespace

int runBenchmarks(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    FailureNotingReporter reporter(*benchmark::CreateDefaultDisplayReporter());
    const std::size_t ran = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return ran == 0 || reporter.failed() ? 1 : 0;
}

} // namespace oravel::bench
