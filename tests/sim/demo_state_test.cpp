// Demo mode end to end: a process configured by TOUCHFLASH_SIM_CONFIG writes
// firmware through hidapi, and a second process sees it. The second run is
// this same program started again with only the disabled child test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/sim/sim_host.h"

namespace {

using namespace simtest;
namespace fs = std::filesystem;

// Checks that firmware written in one process is still there in the next, with the simulator set
// up by a configuration file instead of sim calls. The first test writes that file, sets the
// environment variable, replaces the running application through hidapi and inspects the saved
// state. It then starts its own program again for the second test, which inherits the variable and
// only reads. The folder has to outlive that child, so it is removed last.
const fs::path kFolder = fs::path(::testing::TempDir()) / "touchflash_sim_demo_test";

// A file that cannot be opened gives an empty string, so the searches in the state text then fail
// instead of the read.
std::string ReadText(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

unsigned AppVersionOf(const Exchange& exchange) {
    return exchange.answer[5] | (exchange.answer[6] << 8);
}

TEST(SimDemo, StateFileCarriesTheWrittenFirmwareToTheNextRun) {
    // State left by an interrupted run would otherwise be there when the library configures
    // itself.
    fs::remove_all(kFolder);
    fs::create_directories(kFolder);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the library reads it.
    std::ofstream(kFolder / "sim.conf") << "# demo test\n"
                                           "state_file = state.txt\n"
                                           "start_mode = app\n"
                                           "app.app_version = 120\n"
                                           "app.serial_number = 0x10\n"
                                           "app.name = QOR-ZUMEK-APPL\n"
                                           "boot.serial_number = 16\n"
                                           "restart_ms = 10\n"
                                           "idle_start_ms = 30\n";
    // Before the first call into the library: it configures itself at first use.
    ASSERT_EQ(setenv("TOUCHFLASH_SIM_CONFIG", (kFolder / "sim.conf").c_str(), 1), 0);

    hid_device* device = hid_open_path("sim:0");
    ASSERT_NE(device, nullptr);
    Exchange info = RunExchange(device, Request(0x01, 0));
    ASSERT_EQ(info.answer[1], 0x81);
    EXPECT_EQ(AppVersionOf(info), 120u);
    EXPECT_EQ(info.answer[7], 0x10);

    EXPECT_EQ(RunExchange(device, Request(0x82, 0, {'T', 'F', 'A', 'P', 0x82, 0x00})).answer[1],
              0xFD);
    // The application has refused the block and is restarting for 10 ms; a request sent during
    // that time would be lost.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(RunExchange(device, Request(0x82, 0, {'T', 'F', 'A', 'P', 0x82, 0x00})).answer[1],
              0xFF);
    // This byte follows directly on the six before it, so the flash holds seven bytes.
    EXPECT_EQ(RunExchange(device, Request(0x82, 6, {0xAB})).answer[1], 0xFF);
    // Longer than the 30 ms idle start, so the written version, 0x82 = 130, is running when asked.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    info = RunExchange(device, Request(0x01, 0));
    EXPECT_EQ(AppVersionOf(info), 130u);
    hid_close(device);

    const std::string state = ReadText(kFolder / "state.txt");
    EXPECT_NE(state.find("mode = app"), std::string::npos) << state;
    EXPECT_NE(state.find("app.app_version = 130"), std::string::npos) << state;
    EXPECT_NE(state.find("flash = 54464150820"
                         "0ab"),
              std::string::npos)
        << state;

    // The path names this process by number because "/proc/self" would mean whichever process
    // opens it, here one started by the shell.
    const std::string child = "/proc/" + std::to_string(getpid()) + "/exe";
    const std::string command = child +
                                " --gtest_also_run_disabled_tests"
                                " --gtest_filter=SimDemoSecondRun.* >" +
                                (kFolder / "child.txt").string() + " 2>&1";
    // The child exits with 0 only if its test passed; otherwise its captured output becomes the
    // failure message.
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadText(kFolder / "child.txt");
    fs::remove_all(kFolder);
}

// Runs only as the second run started above, with the environment it inherits.
TEST(SimDemoSecondRun, DISABLED_SeesTheFirmwareOfTheFirstRun) {
    hid_device* device = hid_open_path("sim:0");
    ASSERT_NE(device, nullptr);
    const Exchange info = RunExchange(device, Request(0x01, 0));
    ASSERT_EQ(info.answer[1], 0x81);
    EXPECT_EQ(AppVersionOf(info), 130u);
    EXPECT_EQ(sim_get_mode(0), SIM_MODE_APP);
    std::array<unsigned char, 8> flash{};
    // Seven bytes are stored, so the eighth place in the buffer keeps its initial zero.
    ASSERT_EQ(sim_get_flash(0, flash.data(), flash.size()), 7u);
    EXPECT_EQ(flash, (std::array<unsigned char, 8>{'T', 'F', 'A', 'P', 0x82, 0, 0xAB, 0}));
    hid_close(device);
}

}  // namespace
