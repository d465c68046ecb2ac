// One in-process run of the program's device services against the virtual
// controller, with the device tests' recorder as the window: its waits really
// sleep and tick the monitor every 200 ms of waited time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell_recorder.h"
#include "test_files.h"

struct PumpTotals {
    int count = 0;
    double requestedSeconds = 0;  // what the waits asked for
    double actualSeconds = 0;     // what they took
};

class BenchWorld {
  public:
    // A fresh virtual controller in its boot loader and fresh program state.
    BenchWorld();
    ~BenchWorld();
    BenchWorld(const BenchWorld&) = delete;
    BenchWorld& operator=(const BenchWorld&) = delete;

    // The monitor's first poll finds the controller, as after start-up.
    bool ConnectController();
    // Writes `bytes` as the file the chooser returns.
    void ChooseFile(const std::vector<uint8_t>& bytes);

    ScratchFolder folder;
    ShellRecorder shell;
    PumpTotals pumps;
    bool exchangeLogOn = false;
    // When (WallSeconds) the last progress step and the last notice came.
    double lastStepAt = 0;
    double noticeAt = 0;
    // The waits up to the last progress step: those of the writing.
    PumpTotals pumpsAtLastStep;
};

// Every trace entry the virtual controller holds, in order.
std::vector<struct sim_trace_entry> TraceEntries();
