// The station's decision for a controller it has read, and its live lines.
#include "station/station_decision.h"

#include <gtest/gtest.h>

#include <sstream>

#include "link/byte_order.h"
#include "station/station_board.h"

namespace {

FirmwareHeader Header(uint16_t version, uint32_t serial = 0, uint8_t product = 1) {
    FirmwareHeader header{};
    PutLe32(&header[0], serial);
    PutLe16(&header[4], version);
    header[6] = product;
    header[7] = 2;
    return header;
}

TEST(StationDecision, FitFirstThenTheVersionsAndTheConsents) {
    struct Case {
        const char* what;
        FirmwareHeader header;
        uint16_t running;  // the controller's application version (0: boot loader)
        StationConsents consents;
        UnitPlan plan;
        const char* consent;  // the update's option that allows the version
    };
    const Case cases[] = {
        {"boot loader", Header(130), 0, {}, UnitPlan::kWrite, nullptr},
        {"newer file", Header(130), 120, {}, UnitPlan::kWrite, nullptr},
        {"same version", Header(130), 130, {}, UnitPlan::kSkip, nullptr},
        {"same, reinstall allowed",
         Header(130),
         130,
         {true, false},
         UnitPlan::kWrite,
         "--allow-reinstall"},
        {"same, only older allowed", Header(130), 130, {false, true}, UnitPlan::kSkip, nullptr},
        {"older file", Header(120), 130, {}, UnitPlan::kRefuseOlder, nullptr},
        {"older, older allowed",
         Header(120),
         130,
         {false, true},
         UnitPlan::kWrite,
         "--allow-older"},
        {"older, only reinstall allowed",
         Header(120),
         130,
         {true, false},
         UnitPlan::kRefuseOlder,
         nullptr},
        // Another controller's file is refused whatever the versions and consents.
        {"other product", Header(130, 0, 9), 120, {true, true}, UnitPlan::kRefuseMisfit, nullptr},
        {"other serial", Header(130, 77), 130, {true, true}, UnitPlan::kRefuseMisfit, nullptr},
        {"this serial", Header(130, 5), 120, {}, UnitPlan::kWrite, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DeviceInfo info = MakeDeviceInfo(c.running, 5, 100, 1, 2, "QOR-ZUMEK-APPL");
        const UnitDecision decision = DecideUnit(c.header, info, c.consents);
        EXPECT_EQ(decision.plan, c.plan);
        EXPECT_STREQ(decision.consentOption, c.consent);
    }
    const UnitDecision misfit = DecideUnit(
        Header(130, 77), MakeDeviceInfo(120, 5, 100, 1, 2, "QOR-ZUMEK-APPL"), StationConsents{});
    EXPECT_EQ(misfit.fit, ImageFit::kOtherSerialNumber);
}

// The board moves up over exactly the lines it drew: one too few or too
// many would leave old lines or eat the output above them.
TEST(StationBoard, RewritesItsOwnLinesOnly) {
    std::ostringstream err;
    StationBoard board(err, true, 20);
    board.Show({"waiting", "sim:0  reading"}, true);
    EXPECT_EQ(err.str(), "\rwaiting\x1b[K\n\rsim:0  reading\x1b[K\n\x1b[J");
    err.str("");
    board.Show({"waiting", "sim:0  writing 40 %", "sim:1  reading the controller"}, true);
    // Cut to the terminal's width less one column, never inside a character.
    EXPECT_EQ(err.str(),
              "\r\x1b[2A\rwaiting\x1b[K\n\rsim:0  writing 40 %\x1b[K\n"
              "\rsim:1  reading the \x1b[K\n\x1b[J");
    err.str("");
    board.Clear();
    EXPECT_EQ(err.str(), "\r\x1b[3A\x1b[J");
    err.str("");
    board.Clear();
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(FitToColumns("1.20 → 1.30", 6), "1.20 →");

    std::ostringstream piped;
    StationBoard quiet(piped, false, 80);
    quiet.Show({"waiting"}, true);
    EXPECT_EQ(piped.str(), "");
}

}  // namespace
