/*
 * Measures what watching for the controller costs, against the virtual controller. Each run builds
 * its own BenchWorld, brings the connection into the wanted state, and then repeats the work
 * between two clock readings. The idle loop takes the CPU time of the whole process, while the
 * single poll and search take that of the calling thread, averaged over many repetitions. A run
 * whose connection state isn't the expected one gives an empty IdleRun or -1.
 */
#include "bench/monitor_bench.h"

#include "bench/bench_world.h"
#include "bench/measure.h"
#include "device/connection.h"
#include "link/bridge.h"
#include "link/hid_device.h"
#include "link/hid_binding.h"
#include "sim/sim_control.h"

namespace {

constexpr uint32_t kMonitorIntervalMs = 200;

// Keeps the recorder's lists short during long loops.
void ForgetRecorded(DeviceShellRecorder& shell) {
    shell.statuses.clear();
    shell.everyLine.clear();
    shell.buttonHistory.clear();
}

// With no bridge the monitor finds nothing; with one it has announced it.
bool PrepareController(bool bridgePresent) {
    // The count goes to zero before the bridge is closed, so that a new search can't find it
    // again.
    if (!bridgePresent) {
        sim_set_bridge_count(0);
        CloseBridge();
    }
    PollController();
    return IsConnected() == bridgePresent;
}

}  // namespace

IdleRun RunIdleMonitor(double seconds, bool bridgePresent) {
    IdleRun run;
    BenchWorld world;
    if (!PrepareController(bridgePresent)) {
        return run;
    }
    // The tick count before the loop is subtracted below, so `polls` holds only the loop's own
    // ticks.
    const int ticksBefore = world.shell.monitorTicks;
    const double cpuStart = ProcessCpuSeconds();
    const double wallStart = WallSeconds();
    while (WallSeconds() - wallStart < seconds) {
        world.shell.Pump(kMonitorIntervalMs);
        ForgetRecorded(world.shell);
    }
    // Measured again because the last Pump can run past `seconds`; CPU time must be set against
    // the time really spent.
    run.wallSeconds = WallSeconds() - wallStart;
    run.cpuSeconds = ProcessCpuSeconds() - cpuStart;
    run.polls = world.shell.monitorTicks - ticksBefore;
    run.connected = IsConnected();
    return run;
}

double PollCpuSeconds(bool bridgePresent, int repetitions) {
    BenchWorld world;
    if (!PrepareController(bridgePresent) || repetitions <= 0) {
        return -1;
    }
    const double start = ThreadCpuSeconds();
    for (int i = 0; i < repetitions; ++i) {
        PollController();
        // Clearing at every 256th poll bounds the lists while adding little to the timed work.
        if (i % 256 == 0) {
            ForgetRecorded(world.shell);
        }
    }
    const double total = ThreadCpuSeconds() - start;
    // If the connection changed on the way, the average would mix two kinds of poll, so it is
    // dropped.
    return IsConnected() == bridgePresent ? total / repetitions : -1;
}

double SearchCpuSeconds(int repetitions) {
    BenchWorld world;
    sim_set_bridge_count(0);
    CloseBridge();
    // Binding comes before the clock starts, which keeps loading the library out of the average.
    if (BindHidLibrary() != LinkResult::kOk || repetitions <= 0) {
        return -1;
    }
    hid_device* handle = nullptr;
    LinkResult result = LinkResult::kOk;
    const double start = ThreadCpuSeconds();
    for (int i = 0; i < repetitions; ++i) {
        result = FindHidDevice(kBridgeVendorId, kBridgeManufacturer, kBridgeProductId,
                               kBridgeProduct, &handle);
    }
    const double total = ThreadCpuSeconds() - start;
    // Only "not found" is the case being measured; another result means the last search ended
    // differently.
    return result == LinkResult::kDisconnected ? total / repetitions : -1;
}
