// A window test against the virtual controller: the controller and the link
// start afresh for every test and are put back after it.
#pragma once

#include "link/link_state.h"
#include "sim/sim_control.h"
#include "tests/app/form_fixture.h"

inline constexpr unsigned char kReadRequest = 0x01;
inline constexpr unsigned char kResetRequest = 0x83;
inline constexpr unsigned char kFirmwareRequest = 0x82;

// Requests the program sent with this byte 1.
inline int CountSent(unsigned char requestByte) {
    int sent = 0;
    for (int i = 0; i < sim_trace_count(); ++i) {
        sim_trace_entry entry{};
        if (sim_trace_get(i, &entry) && entry.direction == SIM_TRACE_SENT &&
            entry.report[1] == requestByte) {
            ++sent;
        }
    }
    return sent;
}

class SimFormTest : public FormTest {
  protected:
    void SetUp() override {
        FormTest::SetUp();
        sim_reset();
        ResetLinkState();
    }

    void TearDown() override {
        FormTest::TearDown();
        ResetLinkState();
        sim_reset();
    }
};
