// A window test against the virtual controller: the controller and the link
// start afresh for every test and are put back after it.
#pragma once

#include "link/link_state.h"
#include "sim/sim_control.h"
#include "tests/app/form_fixture.h"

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
