#include "bench_world.h"

#include "device/connection.h"
#include "link/link_state.h"
#include "measure.h"
#include "program_state.h"
#include "settings/language.h"
#include "settings/settings_file.h"
#include "settings/shell.h"
#include "sim/sim_control.h"

BenchWorld::BenchWorld() {
    sim_reset();
    ResetLinkState();
    ResetDeviceState();
    SetSettingsFilePath((folder.Path() / "touchflash.ini").string());
    SetLanguageIndex(kLanguageEnglish);
    // The recorder's routines, with its waits timed and the exchange-log
    // switch under the benchmark's control.
    ShellRoutines routines = Shell();
    routines.pumpWait = [this, wait = routines.pumpWait](uint32_t ms) {
        const double start = WallSeconds();
        wait(ms);
        ++pumps.count;
        pumps.requestedSeconds += ms / 1000.0;
        pumps.actualSeconds += WallSeconds() - start;
    };
    routines.exchangeLogOn = [this] { return exchangeLogOn; };
    // The last chunk's step ends the writing; the notice ends the check.
    routines.progressStep = [this, step = routines.progressStep](int32_t units) {
        step(units);
        lastStepAt = WallSeconds();
        pumpsAtLastStep = pumps;
    };
    routines.showNotice = [this, notice = routines.showNotice](
                              int32_t hideAfterMs, int32_t flashPeriodMs, const std::string& text) {
        notice(hideAfterMs, flashPeriodMs, text);
        noticeAt = WallSeconds();
    };
    InstallShell(std::move(routines));
    shell.monitorTimerOn = true;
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
        if (sim_trace_get(i, &entry)) {
            entries.push_back(entry);
        }
    }
    return entries;
}
