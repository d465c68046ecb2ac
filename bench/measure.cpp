/*
 * Reads time and memory figures from system clocks, getrusage and the text files under /proc, and
 * waits for child processes with a time limit. A single clock reading means little by itself:
 * callers take one before and one after the work and subtract. For another process,
 * OtherProcessCpu collects two readings with different weak points, and CpuSecondsBetween picks
 * the pair that can be compared. Values that can't be read come back as -1 for CPU time and 0 for
 * peak memory.
 */
#include "bench/measure.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <thread>
#include <vector>

namespace {

double Seconds(const timeval& value) {
    return static_cast<double>(value.tv_sec) + static_cast<double>(value.tv_usec) / 1e6;
}

// Skips the six characters of "VmHWM:"; strtol then passes over the blanks and stops at the unit,
// so "VmHWM:    5120 kB" gives 5120. A file that can't be opened yields no lines and so 0.
long VmHwmFrom(const std::string& statusPath) {
    std::ifstream status(statusPath);
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return 0;
}

// Run time in nanoseconds: the first field of /proc/<pid>/task/<tid>/schedstat.
double TaskRunSeconds(const std::string& path) {
    std::ifstream schedstat(path);
    unsigned long long ns = 0;
    if (!(schedstat >> ns)) {
        return -1;
    }
    return static_cast<double>(ns) / 1e9;
}

// Fallback: utime + stime in clock ticks from /proc/<pid>/stat.
double StatCpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The command name stands in parentheses and may itself hold spaces or ")", so fields are
    // counted from the last ")" in the line.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    // The starred conversions skip fields 3 to 13 and are not counted by sscanf, so a complete
    // parse returns 2.
    unsigned long utime = 0;
    unsigned long stime = 0;
    // Fields after the command: state(3) ... utime(14) stime(15).
    if (std::sscanf(text.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
                    &utime, &stime) != 2) {
        return -1;
    }
    // With 100 ticks per second, for example, 250 ticks become 2.5 s and steps below 0.01 s can't
    // be seen.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

double WallSeconds() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since).count();
}

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

long PeakResidentKib() {
    return VmHwmFrom("/proc/self/status");
}

ProcessCpu OtherProcessCpu(pid_t pid) {
    ProcessCpu cpu;
    cpu.statSeconds = StatCpuSeconds(pid);
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* folder = opendir(tasks.c_str());
    if (folder == nullptr) {
        return cpu;
    }
    std::vector<std::string> ids;
    while (const dirent* entry = readdir(folder)) {
        // Leaves out "." and ".."; the other entries are named by thread id.
        if (entry->d_name[0] != '.') {
            ids.emplace_back(entry->d_name);
        }
    }
    closedir(folder);
    // readdir promises no order. Sorting makes the same set of threads give the same threadIds
    // text, which CpuSecondsBetween compares.
    std::sort(ids.begin(), ids.end());
    double total = 0;
    for (const std::string& id : ids) {
        const double seconds = TaskRunSeconds(tasks + "/" + id + "/schedstat");
        // A thread can end between the listing and this read. threadsSeconds then stays -1, which
        // marks the sum as unusable even though threadIds may be partly filled.
        if (seconds < 0) {
            return cpu;
        }
        total += seconds;
        cpu.threadIds += id + " ";
    }
    cpu.threadsSeconds = total;
    return cpu;
}

// Thread sums compare only over the same threads. If the sum was 5.0 s, a thread with 2.0 s ended
// and the rest used 0.5 s more, the second sum is 3.5 s and the difference would be -1.5 s; the
// differing ids select the tick figures instead.
double CpuSecondsBetween(const ProcessCpu& before, const ProcessCpu& after) {
    if (before.threadsSeconds >= 0 && after.threadsSeconds >= 0 &&
        before.threadIds == after.threadIds) {
        return after.threadsSeconds - before.threadsSeconds;
    }
    return after.statSeconds - before.statSeconds;
}

long OtherProcessPeakResidentKib(pid_t pid) {
    return VmHwmFrom("/proc/" + std::to_string(pid) + "/status");
}

std::string CurrentDateText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

std::string LoadAverageText() {
    std::ifstream loadavg("/proc/loadavg");
    std::string one;
    std::string five;
    std::string fifteen;
    loadavg >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

ChildEnd WaitForChild(pid_t pid, double seconds) {
    ChildEnd end;
    // Zero and negative ids address process groups or many processes in wait4 and kill, so a
    // failed spawn's -1 must not get through.
    if (pid <= 0) {
        return end;
    }
    double askAt = WallSeconds() + seconds;
    bool asked = false;
    for (;;) {
        int status = 0;
        rusage usage{};
        // WNOHANG returns 0 while the child still runs, which lets the loop watch the deadline.
        // Reaping with wait4 also gives the usage of this one child; on Linux ru_maxrss is in KiB.
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) {
            end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            end.maxRssKib = usage.ru_maxrss;
            return end;
        }
        // Nothing to wait for, for instance because the child was already reaped: exitCode keeps
        // its -1.
        if (done < 0) {
            return end;
        }
        // With `seconds` at 10, SIGTERM goes out after about 10 s and SIGKILL about 5 s later. The
        // loop goes on after a signal, because the child must still be reaped.
        if (WallSeconds() > askAt) {
            kill(pid, asked ? SIGKILL : SIGTERM);
            asked = true;
            askAt = WallSeconds() + 5;
        }
        // An exit is noticed up to about 5 ms late, which counts for callers that time this wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
