// Figures of the real program (build-release/bin/touchflash) under the
// offscreen platform against the virtual controller: start-up time, idle
// cost, and a full update with its peak memory and the exchange log's cost.
#pragma once

#include <string>

#include "bench/bench_report.h"

struct ProgramBenchPaths {
    std::string program;    // the touchflash executable
    std::string agent;      // the preloaded helper library (program_agent.cpp)
    std::string simFolder;  // the folder of the virtual controller's library
};

void RunProgramBenches(BenchReport& report, const ProgramBenchPaths& paths, double idleSeconds);
