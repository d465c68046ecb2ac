// A station unit against a stand-in for the command line (a script that
// answers `info` and `update` with JSON lines): the update gets the held
// bytes on its descriptor and their SHA-256, and a record of other bytes
// fails the unit.
#include "station/station_unit.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/sha256.h"
#include "link/byte_order.h"
#include "station/held_file.h"
#include "tests/settings/temp_folder.h"

namespace {

// Answers `info` with a controller running 1.20 and `update` with a success
// whose record names $RECORD_SHA256; the update's words and the bytes on its
// descriptor 3 go into $UNIT_FOLDER.
constexpr const char* kScript = R"(#!/bin/sh
case "$1" in
info)
    echo '{"event":"device","name":"QOR-ZUMEK-APPL","serial_number":11,"app_version":"1.20","boot_version":"1.00","mode":"application","product_code":1,"type_code":2}'
    echo '{"event":"result","code":0,"text":"read"}' ;;
update)
    echo "$@" > "$UNIT_FOLDER/words"
    cat /proc/self/fd/3 > "$UNIT_FOLDER/bytes"
    echo '{"event":"result","code":0,"text":"The device is updated to version 1.30","record":{"file":{"sha256":"'"$RECORD_SHA256"'"}}}' ;;
esac
)";

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void RunToItsEnd(StationUnit& unit) {
    unit.Begin();
    while (!unit.Ended()) {
        std::vector<pollfd> fds;
        for (const int fd : unit.OutputFds()) {
            fds.push_back({fd, POLLIN, 0});
        }
        ::poll(fds.data(), fds.size(), 100);
        unit.Pump(false);
    }
}

TEST(StationUnit, TheUpdateWritesTheHeldBytesAndARecordOfOtherBytesFails) {
    TempFolder folder;
    const std::string program = folder.File("touchflash-cli");
    std::ofstream(program) << kScript;
    ::chmod(program.c_str(), 0755);
    ::setenv("UNIT_FOLDER", folder.Path().c_str(), 1);

    const std::vector<uint8_t> bytes = {0, 0, 0, 0, 0x82, 0, 1, 2, 0xAA, 0xBB, 0xCC, 0xDD};
    const FileDescriptor held = HoldFileBytes(bytes);
    ASSERT_TRUE(held.IsOpen());
    // Sealed: nobody changes the bytes, not even through the descriptor.
    EXPECT_EQ(::pwrite(held.Get(), "x", 1, 0), -1);
    EXPECT_NE(::ftruncate(held.Get(), 0), 0);
    StationSetup setup;
    setup.program = program;
    setup.file = "/somewhere/fw.LDR";
    PutLe16(&setup.header[4], 130);
    setup.header[6] = 1;
    setup.header[7] = 2;
    setup.heldFd = held.Get();
    setup.sha256 = FormatSha256(ComputeSha256(bytes));
    setup.stationName = "line-2";
    const std::string other(64, 'e');

    struct Case {
        std::string recordSha256;
        UnitOutcome outcome;
        std::string text;
    };
    const Case cases[] = {
        {setup.sha256, UnitOutcome::kPassed, "The device is updated to version 1.30"},
        {other, UnitOutcome::kFailed,
         "the update wrote a file with another SHA-256 (" + other + ")"},
    };
    for (const Case& c : cases) {
        ::setenv("RECORD_SHA256", c.recordSha256.c_str(), 1);
        // The second attempt on bay "left", port 1-7: the update's record says so.
        StationUnit unit(BridgeIdentity{"/dev/hidraw7", "TF-0007", "1-7"}, setup, {"left", "1-7"},
                         2);
        RunToItsEnd(unit);
        EXPECT_EQ(unit.Result().outcome, c.outcome) << c.recordSha256;
        EXPECT_EQ(unit.Result().englishText, c.text);
        EXPECT_EQ(ReadWhole(folder.File("bytes")), std::string(bytes.begin(), bytes.end()));
        EXPECT_EQ(ReadWhole(folder.File("words")),
                  "update /somewhere/fw.LDR --device /dev/hidraw7 --json --station line-2 "
                  "--bay-label left --bay-port 1-7 --attempt 2 --held-file 3:" +
                      setup.sha256 + "\n");
    }
    ::unsetenv("UNIT_FOLDER");
    ::unsetenv("RECORD_SHA256");
}

}  // namespace
