// Clocks and counters the benchmarks read: wall time, CPU time of this
// process or of another one, and peak resident memory.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

// Seconds on the steady clock.
double WallSeconds();
// CPU seconds (user + system) this process has used, from getrusage.
double ProcessCpuSeconds();
// CPU seconds of the calling thread, with nanosecond resolution.
double ThreadCpuSeconds();
// Peak resident memory of this process so far (VmHWM), in KiB; 0 if unknown.
long PeakResidentKib();

// CPU time used so far by process `pid`, read two ways: the scheduler's run
// time of each live thread (nanoseconds, but a thread that ends takes its
// time with it) and utime + stime of the whole process (clock ticks, exited
// threads included). Negative when unreadable.
struct ProcessCpu {
    double threadsSeconds = -1;
    std::string threadIds;  // the live threads the first figure covers
    double statSeconds = -1;
};
ProcessCpu OtherProcessCpu(pid_t pid);
// CPU seconds between two readings: the precise figure when the same threads
// lived at both, else the tick-based one.
double CpuSecondsBetween(const ProcessCpu& before, const ProcessCpu& after);
// VmHWM of process `pid` in KiB, 0 if unknown.
long OtherProcessPeakResidentKib(pid_t pid);

// How a child process ended.
struct ChildEnd {
    int exitCode = -1;  // its exit status; -1 when a signal ended it
    long maxRssKib = 0;
};
// Waits for the child `pid` to end. After `seconds` it is asked to end with
// SIGTERM, and killed if it still runs 5 s later, so no benchmark waits on a
// hung program for ever.
ChildEnd WaitForChild(pid_t pid, double seconds);

// The 1, 5 and 15 minute load averages, as /proc/loadavg gives them.
std::string LoadAverageText();
// "YYYY-MM-DD HH:MM" in local time.
std::string CurrentDateText();
