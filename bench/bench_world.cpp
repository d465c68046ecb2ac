/*
 * Prepares one run of the device services on the virtual controller and times what the window
 * recorder sees. The simulator, link and device state belong to the whole process, so the
 * constructor and destructor reset them and two worlds must not overlap.
 */
#include "bench/bench_world.h"

#include "bench/measure.h"
#include "device/connection.h"
#include "link/link_state.h"
#include "settings/settings_file.h"
#include "sim/sim_control.h"
#include "tests/device/program_state.h"
#include "texts/language.h"

BenchWorld::BenchWorld() {
    sim_reset();
    ResetLinkState();
    ResetDeviceState();
    // Keeps the settings file inside this run's scratch folder.
    SetSettingsFilePath((folder.Path() / "touchflash.ini").string());
    SetLanguageIndex(kLanguageEnglish);
    shell.monitorTimerOn = true;
}

void TimedShellRecorder::Wait(uint32_t ms) {
    const double start = WallSeconds();
    DeviceShellRecorder::Wait(ms);
    ++pumps.count;
    // Dividing by 1000.0 keeps fractions: 250 ms adds 0.25 s.
    pumps.requestedSeconds += ms / 1000.0;
    pumps.actualSeconds += WallSeconds() - start;
}

void TimedShellRecorder::StepProgress(int32_t step) {
    DeviceShellRecorder::StepProgress(step);
    lastStepAt = WallSeconds();
    // Each step overwrites this copy, so the last one leaves out the waits of the later check.
    pumpsAtLastStep = pumps;
}

void TimedShellRecorder::ShowNoticeText(int32_t hideAfterMs, int32_t flashPeriodMs,
                                        const std::string& text) {
    DeviceShellRecorder::ShowNoticeText(hideAfterMs, flashPeriodMs, text);
    noticeAt = WallSeconds();
}

BenchWorld::~BenchWorld() {
    ResetProgramState();
    sim_reset();
}

bool BenchWorld::ConnectController() {
    PollController();
    return IsConnected();
}

void BenchWorld::ChooseFile(const std::vector<uint8_t>& bytes) {
    shell.chosenFile = folder.Write("bench.LDR", bytes);
}

std::vector<sim_trace_entry> TraceEntries() {
    std::vector<sim_trace_entry> entries;
    const int count = sim_trace_count();
    for (int i = 0; i < count; ++i) {
        sim_trace_entry entry{};
        // An entry that cannot be fetched is left out.
        if (sim_trace_get(i, &entry)) {
            entries.push_back(entry);
        }
    }
    return entries;
}
