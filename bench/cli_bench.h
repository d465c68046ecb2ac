// Figures of the command line (build-release/bin/touchflash-cli) against the
// virtual controller: start-up to its first output, the 8192-byte update's
// write, and its peak memory.
#pragma once

#include <string>

#include "bench/bench_report.h"

struct CliBenchPaths {
    std::string cli;        // the touchflash-cli executable
    std::string simFolder;  // the folder of the virtual controller's library
};

void RunCliBenches(BenchReport& report, const CliBenchPaths& paths);
