// Figures of the command line (build-release/bin/touchflash-cli) against the
// virtual controller: start-up to its first output, the 8192-byte update's
// write, and its peak memory.
#pragma once

#include <string>
#include <vector>

#include "bench/bench_report.h"

struct CliBenchPaths {
    std::string cli;        // the touchflash-cli executable
    std::string simFolder;  // the folder of the virtual controller's library
};

void RunCliBenches(BenchReport& report, const CliBenchPaths& paths);

// The environment of a touchflash-cli the benchmarks start: this process's
// without its TOUCHFLASH_ variables and library path, then the virtual
// controller's library, its configuration `config`, and a scratch `history`.
std::vector<std::string> CliEnvironment(const CliBenchPaths& paths, const std::string& config,
                                        const std::string& history);
// Pointers to `texts` followed by a null pointer, as posix_spawn takes
// arguments and environment; valid while `texts` is unchanged.
std::vector<char*> SpawnList(std::vector<std::string>& texts);
