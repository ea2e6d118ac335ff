// The one main of every benchmark program: a Qt application for the services that
// need one, then either a command of the program or its benchmarks.
#include "BenchMain.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <optional>
#include <vector>

namespace oravel::bench {

namespace {

std::vector<BenchCommand> &commands()
{
    static std::vector<BenchCommand> registered;
    return registered;
}

std::optional<int> runCommand(std::string_view argument)
{
    for (const BenchCommand &command : commands()) {
        if (argument.starts_with(command.option))
            return command.run(argument.substr(command.option.size()));
    }
    return std::nullopt;
}

} // namespace

RegisterBenchCommand::RegisterBenchCommand(BenchCommand command)
{
    commands().push_back(command);
}

} // namespace oravel::bench

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        if (const auto status = oravel::bench::runCommand(argv[i]))
            return *status;
    }
    return oravel::bench::runBenchmarks(argc, argv);
}
