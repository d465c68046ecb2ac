// A minimal host for the virtual controller's tests: builds requests and
// runs one exchange through the hidapi functions, the way the program does
// (send, then poll back to back until an answer or 1000 ms).
#pragma once

#include <hidapi/hidapi.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "sim/sim_control.h"

namespace simtest {

using Report = std::array<unsigned char, SIM_REPORT_SIZE>;

// The link checksum, written again here so that the tests do not lean on
// the model's own copy.
inline unsigned char Checksum(const Report& report) {
    unsigned value = 0;
    for (int i = 1; i <= 36; ++i) {
        const unsigned t = value ^ report[i];
        value = (t << 1) & 0xFF;
        if (t & 0x80) {
            value ^= 0x21;
        }
    }
    return static_cast<unsigned char>(value);
}

inline Report Request(unsigned char commandByte, unsigned offset,
                      const std::vector<unsigned char>& data = {}) {
    Report report{};
    report[0] = 1;
    report[1] = commandByte;
    report[2] = static_cast<unsigned char>(offset & 0xFF);
    report[3] = static_cast<unsigned char>(offset >> 8);
    report[4] = static_cast<unsigned char>(data.size());
    for (std::size_t i = 0; i < data.size() && i < 32; ++i) {
        report[5 + i] = data[i];
    }
    report[37] = Checksum(report);
    return report;
}

inline unsigned Offset(const Report& report) {
    return report[2] | (report[3] << 8);
}

struct Exchange {
    int sent = 0;        // hid_send_feature_report's result
    int polled = 0;      // result of the last hid_get_feature_report
    int emptyPolls = 0;  // empty answers before it
    bool timedOut = false;
    Report answer{};
};

inline Exchange RunExchange(hid_device* device, const Report& request,
                            std::chrono::milliseconds deadline = std::chrono::milliseconds(1000)) {
    Exchange exchange;
    exchange.sent = hid_send_feature_report(device, request.data(), request.size());
    if (exchange.sent < 0) {
        return exchange;
    }
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        exchange.answer.fill(0);
        exchange.answer[0] = 1;
        exchange.polled =
            hid_get_feature_report(device, exchange.answer.data(), exchange.answer.size());
        if (exchange.polled < 0 || exchange.answer[1] != 0) {
            return exchange;
        }
        ++exchange.emptyPolls;
        if (std::chrono::steady_clock::now() - start >= deadline) {
            exchange.timedOut = true;
            return exchange;
        }
    }
}

inline sim_device_info DeviceInfo(int mode) {
    sim_device_info info{};
    sim_get_device_info(0, mode, &info);
    return info;
}

}  // namespace simtest
