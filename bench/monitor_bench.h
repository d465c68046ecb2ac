// The cost of the connection monitor: its loop at rest, one poll, one search.
#pragma once

struct IdleRun {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    int polls = 0;
    bool connected = false;  // the state the loop ran in
};

// The monitor loop as the window runs it (a 200 ms wait, then a tick) for
// `seconds`, with the controller connected or with no bridge at all.
IdleRun RunIdleMonitor(double seconds, bool bridgePresent);

// Average CPU seconds of one PollController() over `repetitions`.
double PollCpuSeconds(bool bridgePresent, int repetitions);
// Average CPU seconds of one search for the bridge when there is none.
double SearchCpuSeconds(int repetitions);
