#pragma once

#include <string_view>

namespace oravel::bench {

// A mode of a benchmark program that runs instead of its benchmarks when the program is
// called with "<option><value>" (the side-by-side scripts use these to make inputs and
// time single runs). `option` ends with "=".
struct BenchCommand {
    std::string_view option;
    int (*run)(std::string_view value);
};

// Declared at namespace scope, it makes the command known to the shared main.
class RegisterBenchCommand {
public:
    explicit RegisterBenchCommand(BenchCommand command);
};

// Runs the benchmarks the command line selects, once the Qt application exists; the exit code,
// 1 when none ran or one ended in an error (SkipWithError).
int runBenchmarks(int argc, char **argv);

} // namespace oravel::bench
