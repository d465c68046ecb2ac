// Fixture for link tests that run through the real run-time binding against
// the virtual controller (its library is first on LD_LIBRARY_PATH, and the
// test links it so that the sim_* control functions reach the same instance).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "link/exchange.h"
#include "link/report.h"
#include "sim/sim_control.h"
#include "tests/link/shell_recorder.h"

inline sim_bridge_identity BridgeIdentity(const wchar_t* manufacturer = L"QOR",
                                          const wchar_t* product = L"I2C-VOSKET") {
    sim_bridge_identity identity{};
    identity.vendor_id = 0xFFFF;
    identity.product_id = 0x2015;
    identity.manufacturer = manufacturer;
    identity.product = product;
    identity.manufacturer_readable = 1;
    identity.product_readable = 1;
    identity.openable = 1;
    return identity;
}

// The reports of the trace in one direction (SIM_TRACE_SENT or SIM_TRACE_ANSWERED).
inline std::vector<sim_trace_entry> Traced(int direction) {
    std::vector<sim_trace_entry> entries;
    const int count = sim_trace_count();
    for (int i = 0; i < count; ++i) {
        sim_trace_entry entry{};
        if (sim_trace_get(i, &entry) && entry.direction == direction) {
            entries.push_back(entry);
        }
    }
    return entries;
}

inline std::size_t SentCount() {
    return Traced(SIM_TRACE_SENT).size();
}

// A request as the commands build it.
inline LinkReport Request(uint8_t commandByte, uint16_t offset = 0,
                          std::vector<uint8_t> data = {}) {
    LinkReport report{};
    report[kCommandByte] = commandByte;
    SetReportOffset(report, offset);
    report[kLengthByte] = static_cast<uint8_t>(data.size());
    for (std::size_t i = 0; i < data.size() && i < kLinkDataSize; ++i) {
        report[kDataByte + i] = data[i];
    }
    return report;
}

// A well-formed answer (report ID 1, right checksum) for sim_queue_raw_answer.
inline LinkReport Answer(uint8_t commandByte, uint16_t offset = 0, std::vector<uint8_t> data = {}) {
    LinkReport answer = Request(commandByte, offset, std::move(data));
    answer[kReportIdByte] = kReportId;
    answer[kChecksumByte] = ReportChecksum(answer);
    return answer;
}

// Lines of the activity log from the direction mark on (the time varies).
inline std::vector<std::string> LinesWithoutTime(const std::vector<std::string>& lines) {
    std::vector<std::string> cut;
    for (const std::string& line : lines) {
        cut.push_back(line.size() > 11 && line[6] == '.' ? line.substr(11) : line);
    }
    return cut;
}

struct SimLinkTest : testing::Test {
    LinkTestGuard guard;
    LinkShellRecorder shell;

    void SetUp() override {
        sim_reset();
        shell.Install();
    }
    void TearDown() override {
        ResetLinkState();
        sim_reset();
    }
};
