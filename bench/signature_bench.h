// Timing of the check of a signed firmware file: its signature verified, and
// the whole check as an update makes it (keys, signature and file read).
#pragma once

#include "bench/bench_report.h"

void RunSignatureBenches(BenchReport& report);
