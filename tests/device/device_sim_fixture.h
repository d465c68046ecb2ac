// Fixture for device tests that run through the real run-time binding
// against the virtual controller (its library is first on LD_LIBRARY_PATH and
// linked into the test, so the sim_* functions reach the instance the link
// has bound).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "device/connection.h"
#include "device/device_info.h"
#include "link/clock.h"
#include "link/commands.h"
#include "link/link_state.h"
#include "settings/settings_file.h"
#include "sim/sim_control.h"
#include "tests/device/program_state.h"
#include "tests/device/shell_recorder.h"
#include "tests/device/test_files.h"
#include "texts/language.h"

// One request as the controller received it.
struct SentRequest {
    int bridge = 0;
    uint8_t command = 0;
    uint16_t offset = 0;
    std::vector<uint8_t> data;
};

// Every request with command byte `commandByte`, in the order sent.
inline std::vector<SentRequest> SentRequests(uint8_t commandByte) {
    std::vector<SentRequest> sent;
    const int count = sim_trace_count();
    for (int i = 0; i < count; ++i) {
        sim_trace_entry entry{};
        if (!sim_trace_get(i, &entry) || entry.direction != SIM_TRACE_SENT ||
            entry.report[1] != commandByte) {
            continue;
        }
        SentRequest request;
        request.bridge = entry.bridge;
        request.command = entry.report[1];
        request.offset = static_cast<uint16_t>(entry.report[2] | (entry.report[3] << 8));
        const std::size_t length = std::min<std::size_t>(entry.report[4], 32);
        request.data.assign(entry.report + 5, entry.report + 5 + length);
        sent.push_back(request);
    }
    return sent;
}

inline std::vector<uint8_t> StoredFlash(unsigned capacity = 8192 + 64) {
    std::vector<uint8_t> flash(capacity);
    flash.resize(sim_get_flash(0, flash.data(), capacity));
    return flash;
}

inline sim_device_info SimInfo(unsigned short appVersion, const char* name, unsigned serial = 1) {
    sim_device_info info{};
    info.app_version = appVersion;
    info.serial_number = serial;
    info.boot_version = 100;
    info.product_code = 1;
    info.type_code = 2;
    std::snprintf(info.name, sizeof info.name, "%s", name);
    return info;
}

// Virtual time: the link's clock and the virtual controller's move ahead
// together, at once.
inline void SkipTime(uint32_t ms) {
    SkipClockAhead(ms);
    sim_skip_time(ms);
}

class DeviceSimTest : public testing::Test {
  protected:
    void SetUp() override {
        sim_reset();
        // Quick restarts; the monitor's 2 s hold-off still comes first. The
        // waits pass virtual time, so neither takes real time.
        sim_set_restart_ms(0, 50);
        sim_set_idle_start_ms(0, 300);
        ResetLinkState();
        ResetDeviceState();
        SetSettingsFilePath((folder.Path() / "touchflash.ini").string());
        SetLanguageIndex(kLanguageEnglish);
        shell.monitorTimerOn = true;
        shell.passTime = SkipTime;
    }
    void TearDown() override {
        ResetProgramState();
        sim_reset();
    }

    // The monitor finds the controller, as it would at start-up.
    void Announce() {
        PollController();
        ASSERT_TRUE(IsConnected());
    }

    ScratchFolder folder;
    DeviceShellRecorder shell;
};
