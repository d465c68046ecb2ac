// Figures of the line's server (a private PostgreSQL cluster that
// ./scripts/bench starts): records sent per second; a unit's cycle with the
// server down against none named; history --server --serial N and --stats
// over 1,000,000 records.
#pragma once

#include <string>

#include "bench/bench_report.h"
#include "bench/cli_bench.h"

// `server`: the cluster's address (a libpq URI), empty: every figure pending.
void RunLineBenches(BenchReport& report, const CliBenchPaths& paths, const std::string& server);
