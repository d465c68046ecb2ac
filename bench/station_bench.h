// The station against four virtual bridges at once: its wall time against
// the wall time of one unit alone.
#pragma once

#include "bench/bench_report.h"
#include "bench/cli_bench.h"

void RunStationBenches(BenchReport& report, const CliBenchPaths& paths);
