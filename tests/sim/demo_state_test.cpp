// Demo mode end to end: a process configured by TOUCHFLASH_SIM_CONFIG writes
// firmware through hidapi, and a second process sees it. The second run is
// this same program started again with only the disabled child test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/sim/sim_host.h"

namespace {

using namespace simtest;
namespace fs = std::filesystem;

// A folder of this run's own: runs of other checkouts at the same time keep theirs.
const fs::path kFolder =
    fs::path(::testing::TempDir()) / ("touchflash_sim_demo_test_" + std::to_string(getpid()));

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

// The exchange made again, a few milliseconds apart, until `done` holds of
// its answer or 5 s have passed (the controller restarts or starts on its
// own clock); the last one made.
template <typename Done>
Exchange ExchangeUntil(hid_device* device, const Report& request, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    Exchange exchange = RunExchange(device, request);
    while (!done(exchange) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        exchange = RunExchange(device, request);
    }
    return exchange;
}

TEST(SimDemo, StateFileCarriesTheWrittenFirmwareToTheNextRun) {
    fs::remove_all(kFolder);
    fs::create_directories(kFolder);
    // The boot loader's idle start is long enough that the writes below are
    // one session however loaded the machine is.
    std::ofstream(kFolder / "sim.conf") << "# demo test\n"
                                           "state_file = state.txt\n"
                                           "start_mode = app\n"
                                           "app.app_version = 120\n"
                                           "app.serial_number = 0x10\n"
                                           "app.name = QOR-ZUMEK-APPL\n"
                                           "boot.serial_number = 16\n"
                                           "restart_ms = 10\n"
                                           "idle_start_ms = 300\n";
    // Before the first call into the library: it configures itself at first use.
    ASSERT_EQ(setenv("TOUCHFLASH_SIM_CONFIG", (kFolder / "sim.conf").c_str(), 1), 0);

    hid_device* device = hid_open_path("sim:0");
    ASSERT_NE(device, nullptr);
    Exchange info = RunExchange(device, Request(0x01, 0));
    ASSERT_EQ(info.answer[1], 0x81);
    EXPECT_EQ(AppVersionOf(info), 120u);
    EXPECT_EQ(info.answer[7], 0x10);

    const Report firstBlock = Request(0x82, 0, {'T', 'F', 'A', 'P', 0x82, 0x00});
    // The application refuses the first block and restarts into its boot
    // loader, which takes it.
    EXPECT_EQ(RunExchange(device, firstBlock).answer[1], 0xFD);
    EXPECT_EQ(
        ExchangeUntil(device, firstBlock, [](const Exchange& e) { return e.answer[1] == 0xFF; })
            .answer[1],
        0xFF);
    EXPECT_EQ(RunExchange(device, Request(0x82, 6, {0xAB})).answer[1], 0xFF);
    // Once writes have stopped for a while the boot loader starts the image.
    info = ExchangeUntil(device, Request(0x01, 0),
                         [](const Exchange& e) { return AppVersionOf(e) == 130u; });
    EXPECT_EQ(AppVersionOf(info), 130u);
    hid_close(device);

    const std::string state = ReadText(kFolder / "state.txt");
    EXPECT_NE(state.find("mode = app"), std::string::npos) << state;
    EXPECT_NE(state.find("app.app_version = 130"), std::string::npos) << state;
    EXPECT_NE(state.find("flash = 54464150820"
                         "0ab"),
              std::string::npos)
        << state;

    const std::string child = "/proc/" + std::to_string(getpid()) + "/exe";
    const std::string command = child +
                                " --gtest_also_run_disabled_tests"
                                " --gtest_filter=SimDemoSecondRun.* >" +
                                (kFolder / "child.txt").string() + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << ReadText(kFolder / "child.txt");
    fs::remove_all(kFolder);
}

// Runs this program again with only the disabled test `name`, configured by
// `config`; its exit code (its output goes to `log`).
int RunChild(const std::string& name, const fs::path& config, const fs::path& log) {
    const std::string command = "TOUCHFLASH_SIM_CONFIG=" + config.string() + " /proc/" +
                                std::to_string(getpid()) +
                                "/exe --gtest_also_run_disabled_tests --gtest_filter=" + name +
                                " >" + log.string() + " 2>&1";
    return std::system(command.c_str());
}

// The look file's lines, each without its process's id, which goes to
// `pids`; a run of equal lines is one.
std::vector<std::string> Looks(const fs::path& path, std::set<std::string>& pids) {
    std::vector<std::string> looks;
    std::istringstream in(ReadText(path));
    for (std::string line; std::getline(in, line);) {
        const std::size_t space = line.find(' ');
        pids.insert(line.substr(0, space));
        const std::string found = space == std::string::npos ? "" : line.substr(space + 1);
        if (looks.empty() || looks.back() != found) {
            looks.push_back(found);
        }
    }
    return looks;
}

// Two bridges, each kept in its own state file, and a plug file: programs on
// separate bridges run side by side, each keeping only the bridge it opened.
// Every enumeration is noted in the look file with what it found, every
// open by path with its bridge and whether it was opened, and every read of
// the plug file.
TEST(SimDemo, EachBridgeIsKeptInItsOwnFileByTheProcessThatOpenedIt) {
    const fs::path folder = kFolder.string() + "_bridges";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "sim.conf") << "bridges = 2\n"
                                          "state_file = state0.txt\n"
                                          "bridge1.state_file = state1.txt\n"
                                          "bridge1.idle_start_ms = 300\n"
                                          "plug_file = plugs.txt\n"
                                          "look_file = looks.txt\n";
    ASSERT_EQ(RunChild("SimDemoBridges.DISABLED_WritesBridgeOneAndFollowsThePlugFile",
                       folder / "sim.conf", folder / "first.txt"),
              0)
        << ReadText(folder / "first.txt");
    std::set<std::string> pids;
    EXPECT_EQ(Looks(folder / "looks.txt", pids),
              (std::vector<std::string>{"open 1 opened", "found 0 1", "plugs read", "found 0",
                                        "plugs read", "found 1", "plugs read", "found 0 1",
                                        "open 1 opened"}))
        << ReadText(folder / "looks.txt");
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_NE(*pids.begin(), std::to_string(getpid()));
    const std::string written = ReadText(folder / "state1.txt");
    // The boot loader holds the chunk: it starts it once writes stop, in
    // whichever process looks at the bridge then.
    EXPECT_NE(written.find("start_pending = 1"), std::string::npos) << written;
    EXPECT_NE(written.find("flash = 5446415082"), std::string::npos) << written;
    EXPECT_FALSE(fs::exists(folder / "state0.txt"));

    // A program on bridge 0 sees bridge 1's pending start come due, yet
    // never writes bridge 1's file: it never opened that bridge.
    ASSERT_EQ(RunChild("SimDemoBridges.DISABLED_UsesBridgeZeroOnly", folder / "sim.conf",
                       folder / "second.txt"),
              0)
        << ReadText(folder / "second.txt");
    EXPECT_EQ(ReadText(folder / "state1.txt"), written);
    fs::remove_all(folder);
}

// Runs only as a child of the test above.
TEST(SimDemoBridges, DISABLED_WritesBridgeOneAndFollowsThePlugFile) {
    const fs::path plugs =
        fs::path(std::getenv("TOUCHFLASH_SIM_CONFIG")).parent_path() / "plugs.txt";
    const auto listed = [] {
        std::string paths;
        hid_device_info* list = hid_enumerate(0xFFFF, 0x2015);
        for (hid_device_info* entry = list; entry != nullptr; entry = entry->next) {
            paths += std::string(entry->path) + " ";
        }
        hid_free_enumeration(list);
        return paths;
    };
    const auto plug = [&plugs, &listed](const char* lines, const std::string& expected) {
        // Written beside and renamed over, as a test changes it at once.
        std::ofstream(plugs.string() + ".new") << lines;
        fs::rename(plugs.string() + ".new", plugs);
        std::string seen;
        for (int i = 0; i < 100 && seen != expected; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            seen = listed();
        }
        EXPECT_EQ(seen, expected) << lines;
    };
    hid_device* device = hid_open_path("sim:1");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(listed(), "sim:0 sim:1 ");
    plug("bridge1.plugged = 0\n", "sim:0 ");
    plug("plugged = 0\nbridge1.plugged = 1\n", "sim:1 ");
    // Plugged in again, bridge 1 is a new device: the old handle stays dead.
    EXPECT_LT(RunExchange(device, Request(0x01, 0)).sent, 0);
    hid_close(device);
    plug("# all back\nplugged = 1\n", "sim:0 sim:1 ");

    // The last thing before the end, well inside the boot loader's idle time.
    device = hid_open_path("sim:1");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(RunExchange(device, Request(0x82, 0, {'T', 'F', 'A', 'P', 0x82, 0x00})).answer[1],
              0xFF);
    hid_close(device);
}

TEST(SimDemoBridges, DISABLED_UsesBridgeZeroOnly) {
    hid_device* device = hid_open_path("sim:0");
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(RunExchange(device, Request(0x01, 0)).answer[1], 0x81);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(RunExchange(device, Request(0x01, 0)).answer[1], 0x81);
    hid_close(device);
    // Bridge 1's boot loader held a whole image: its start came due here.
    EXPECT_EQ(sim_get_mode(1), SIM_MODE_APP);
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
