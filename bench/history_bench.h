// Figures of the update history with 100,000 records: one record written as
// an update writes it, and `touchflash-cli history --serial N` start to exit.
#pragma once

#include <string>

#include "bench/bench_report.h"

// `cli`: the touchflash-cli executable; without it only the writing is measured.
void RunHistoryBenches(BenchReport& report, const std::string& cli);
