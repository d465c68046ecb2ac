// One in-process run of the program's device services against the virtual
// controller, with the device tests' recorder as the window: its waits really
// sleep and tick the monitor every 200 ms of waited time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/device/shell_recorder.h"
#include "tests/device/test_files.h"

struct PumpTotals {
    int count = 0;
    double requestedSeconds = 0;  // what the waits asked for
    double actualSeconds = 0;     // what they took
};

// The device tests' recorder with its waits timed, and the moments of the
// last progress step (the end of the writing) and of the notice (the end of
// the check) noted.
class TimedShellRecorder : public DeviceShellRecorder {
  public:
    void Wait(uint32_t ms) override;
    void StepProgress(int32_t step) override;
    void ShowNoticeText(int32_t hideAfterMs, int32_t flashPeriodMs,
                        const std::string& text) override;

    PumpTotals pumps;
    // When (WallSeconds) the last progress step and the last notice came.
    double lastStepAt = 0;
    double noticeAt = 0;
    // The waits up to the last progress step: those of the writing.
    PumpTotals pumpsAtLastStep;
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
    TimedShellRecorder shell;
};

// Every trace entry the virtual controller holds, in order.
std::vector<struct sim_trace_entry> TraceEntries();
