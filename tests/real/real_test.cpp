// touchflash-cli and the window through Debian's own HID library and
// libudev, against bridges that umockdev fakes on the kernel's side. Every
// test also checks that the programs it started loaded the system's library.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/sha256.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/json_lines.h"
#include "tests/cli/virtual_controller.h"
#include "tests/real/fake_bridges.h"
#include "tests/settings/temp_folder.h"
#include "tests/support/wait_until.h"

// These tests start the built programs as separate processes with an environment that makes them
// see the faked bridges, then judge them by exit code, printed text and the state of the virtual
// controller's model. The usual path is to set up FakeBridges, start the program through Run, and
// look into the model with WithModel where output alone proves too little. A bridge's state lives
// in its FakeBridges object, so successive runs against one object build on each other. The check
// of the loaded library comes last, because a program notes its mappings as it exits.
extern char** environ;

namespace {

using namespace std::chrono_literals;

// The data of the largest firmware file (8192 bytes with its header and CRC).
constexpr std::size_t kLargestData = 8182;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The iterator pair carries the length along, so zero bytes in the firmware reach the file instead
// of ending the text early.
void WriteFirmware(const std::string& path, const std::vector<uint8_t>& bytes) {
    WriteBytes(path, std::string(bytes.begin(), bytes.end()));
}

class RealLibraryTest : public testing::Test {
  protected:
    // Runs touchflash-cli with `args` (in English unless they say otherwise)
    // against `bridges`.
    CliRun Run(const FakeBridges& bridges, std::vector<std::string> args,
               std::vector<std::string> env = {}) {
        // The language is fixed because the tests compare printed sentences word for word.
        args.insert(args.end(), {"--lang", "en"});
        // The caller's own entries, such as LANG=C.UTF-8, stay in front and the bridges' entries
        // follow. Both vectors are taken by value, so they can be extended here and moved on.
        for (const std::string& entry : bridges.Environment()) {
            env.push_back(entry);
        }
        return RunCli(CliLaunch{std::move(args), std::move(env)});
    }

    // Every program started against `bridges` mapped the system's HID
    // library, and no other.
    static void ExpectSystemLibraryLoaded(const FakeBridges& bridges) {
        // Call this after the programs have ended: the note is written by a destructor at exit, so
        // one that is still running or was killed by a signal has no line yet.
        const std::vector<std::string> mapped = bridges.LoadedHidLibraries();
        // Without this check an empty note would pass, since the loop below would have nothing to
        // compare.
        ASSERT_FALSE(mapped.empty()) << "no program noted what it mapped";
        for (const std::string& line : mapped) {
            // Cuts off the process ID at the first space. "1234 (no HID library)" leaves "(no HID
            // library)", which differs from the expected path, so a program that mapped no HID
            // library fails here too.
            EXPECT_EQ(line.substr(line.find(' ') + 1), TOUCHFLASH_SYSTEM_HIDAPI) << line;
        }
    }

    TempFolder folder_;
};

TEST_F(RealLibraryTest, ListInfoAndReset) {
    // The default is one bridge with an empty USB serial number and no port given, so it sits on
    // port 1-1, which is port N + 1 of bus 1 for bridge 0.
    FakeBridges bridges;
    const CliRun list = Run(bridges, {"list"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    // The whole output is compared, so a stray extra line or a second entry for the same node
    // fails as well.
    EXPECT_EQ(list.out,
              "/dev/hidraw0  port 1-1  serial number \"\"  \"QOR\" \"I2C-VOSKET\"  can be opened\n"
              "  controller \"QOR-ZUMEK-BOOT\"  serial number 1  application not loaded  boot "
              "loader 1.00  running boot loader\n"
              "Bridges found: 1\n");

    const CliRun info = Run(bridges, {"info"});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_TRUE(Contains(info.out, "Controller          \"QOR-ZUMEK-BOOT\"\n")) << info.out;
    EXPECT_TRUE(Contains(info.out, "Running             boot loader\n")) << info.out;

    const CliRun reset = Run(bridges, {"reset"});
    EXPECT_EQ(reset.exitCode, 0) << reset.err;
    ExpectSystemLibraryLoaded(bridges);
}

TEST_F(RealLibraryTest, UpdatesFromTheBootLoaderAndFromTheApplication) {
    FakeBridges bridges;
    const std::string large = folder_.File("large.LDR");
    // The version goes in as a whole number: 130 is reported as 1.30 below, and 131 as 1.31.
    WriteFirmware(large, FirmwareFile(130, kLargestData));
    const CliRun fromBoot = Run(bridges, {"update", large});
    EXPECT_EQ(fromBoot.exitCode, 0) << fromBoot.err;
    EXPECT_TRUE(Contains(fromBoot.out, "The device is updated to version 1.30")) << fromBoot.out;
    const std::vector<uint8_t> data = FirmwareData(130, kLargestData);
    // WithModel holds the model's mutex during the call, so the reference to the flash must not be
    // kept beyond the lambda.
    bridges.WithModel([&](sim::Model& model) {
        const std::vector<uint8_t>& flash = model.FindBridge(0)->controller.Flash();
        // std::equal takes its length from `data` alone, so the flash must be at least that long
        // or the comparison would read past its end. A failed ASSERT leaves just the lambda, and
        // the test goes on.
        ASSERT_GE(flash.size(), data.size());
        EXPECT_TRUE(std::equal(data.begin(), data.end(), flash.begin()));
    });

    // Now from the application: refused, restarted into the boot loader, written.
    const std::string small = folder_.File("small.LDR");
    // This run depends on the one before, which left version 1.30 in the same model. With new
    // bridges it would start from the boot loader again.
    WriteFirmware(small, FirmwareFile(131, 42));
    const CliRun fromApp = Run(bridges, {"update", small});
    EXPECT_EQ(fromApp.exitCode, 0) << fromApp.err;
    EXPECT_TRUE(Contains(fromApp.out, "The device is updated to version 1.31")) << fromApp.out;
    ExpectSystemLibraryLoaded(bridges);
}

TEST_F(RealLibraryTest, TwoBridgesOneChosenBySerialNumber) {
    FakeBridges bridges({FakeBridge{L"TF-0001"}, FakeBridge{L"TF-0002"}});
    bridges.WithModel([](sim::Model& model) {
        // Changes one field of the existing information and writes it back, so the rest stays as
        // the model had it. Bridge 0 keeps controller serial number 1, which lets the checks below
        // tell the two apart.
        sim_device_info info = model.FindBridge(1)->controller.DeviceInfo(SIM_MODE_BOOT);
        info.serial_number = 77;
        model.FindBridge(1)->controller.SetDeviceInfo(SIM_MODE_BOOT, info);
    });
    const CliRun list = Run(bridges, {"list"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_TRUE(Contains(list.out, "/dev/hidraw1  port 1-2  serial number \"TF-0002\""))
        << list.out;
    EXPECT_TRUE(Contains(list.out, "Bridges found: 2\n")) << list.out;

    // A bridge can be named in three ways: --device takes the USB serial number or the node's
    // path, while --serial takes the controller's own number, here 77.
    const CliRun second = Run(bridges, {"info", "--device", "TF-0002"});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_TRUE(Contains(second.out, "The serial number   77\n")) << second.out;
    const CliRun byPath = Run(bridges, {"info", "--device", "/dev/hidraw0"});
    EXPECT_TRUE(Contains(byPath.out, "The serial number   1\n")) << byPath.out;
    const CliRun bySerial = Run(bridges, {"info", "--serial", "77"});
    EXPECT_EQ(bySerial.exitCode, 0) << bySerial.err;
    EXPECT_TRUE(Contains(bySerial.out, "The serial number   77\n")) << bySerial.out;
    // Neither named: both listed, neither acted on.
    const CliRun unchosen = Run(bridges, {"reset"});
    // Exit code 10 stands for an open choice between several bridges. The message has to give the
    // details a user needs to name one.
    EXPECT_EQ(unchosen.exitCode, 10) << unchosen.err;
    EXPECT_TRUE(Contains(unchosen.err,
                         "  /dev/hidraw1  USB serial number \"TF-0002\"  controller serial "
                         "number 77\n"))
        << unchosen.err;
    ExpectSystemLibraryLoaded(bridges);
}

// A bay is the USB port above the hidraw node in sysfs: list shows it, and
// a station limited to its bays takes the bridge on its port alone, whatever
// its node; the other is never opened.
TEST_F(RealLibraryTest, BaysAreTheUsbPortsAboveTheNodes) {
    FakeBridge behindHub{L"TF-0001"};
    // In sysfs names "1-2.3" is bus 1, port 2, then port 3 of the hub plugged in there; "2-4"
    // below is port 4 of bus 2 directly.
    behindHub.port = "1-2.3";
    FakeBridge direct{L"TF-0002"};
    direct.port = "2-4";
    FakeBridges bridges({behindHub, direct});
    const CliRun list = Run(bridges, {"list", "--json"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    const std::vector<QJsonObject> listed = Events(ParseJsonLines(list.out), "bridge");
    // An ASSERT, because the lines below index both elements.
    ASSERT_EQ(listed.size(), 2u) << list.out;
    EXPECT_EQ(Text(listed[0], "path"), "/dev/hidraw0");
    EXPECT_EQ(Text(listed[0], "port"), "1-2.3");
    EXPECT_EQ(Text(listed[1], "port"), "2-4");
    // The baseline for the bridge outside the bays. It must be above zero, or the equal count at
    // the end would also hold if nothing were being counted.
    const int listedExchanges = bridges.Exchanges(1);
    EXPECT_GT(listedExchanges, 0);

    const std::string file = folder_.File("fw.LDR");
    WriteFirmware(file, FirmwareFile(130, 300));
    const std::string bays = folder_.File("line.bays");
    // The port ends at the first space and the rest is the label, so this line gives port "1-2.3"
    // and label "hub 3", space included.
    WriteBytes(bays, "1-2.3 hub 3\n");
    const CliRun run =
        Run(bridges, {"station", file, "--count", "1", "--json", "--station", "s-1", "--bays", bays,
                      "--only-bays", "--history", folder_.File("history.sqlite")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<QJsonObject> units = Events(ParseJsonLines(run.out), "unit");
    ASSERT_EQ(units.size(), 1u) << run.out;
    EXPECT_EQ(Text(units[0], "path"), "/dev/hidraw0");
    EXPECT_EQ(Text(units[0].value("bay").toObject(), "label"), "hub 3");
    EXPECT_EQ(Text(units[0].value("bay").toObject(), "port"), "1-2.3");
    EXPECT_EQ(Text(units[0], "outcome"), "passed");
    // The unit's record carries the bay and the station a second time, so they are checked there
    // as well as in the event itself.
    const QJsonObject record = units[0].value("record").toObject();
    EXPECT_EQ(Text(record.value("bay").toObject(), "port"), "1-2.3");
    EXPECT_EQ(Text(record, "station"), "s-1");
    // The bridge on the other port: read by list, never by the station.
    EXPECT_GT(bridges.Exchanges(0), listedExchanges);
    // The same bays, now from the command line as port=label. Port 2-9 has no bridge, which must
    // not stop the run. The first run already wrote version 1.30, hence "1.30 → 1.30" below.
    const CliRun again = Run(
        bridges, {"station", file, "--count", "1", "--station", "s-1", "--bay", "2-9=absent",
                  "--bay", "1-2.3=3", "--only-bays", "--history", folder_.File("history.sqlite")});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(Contains(again.out,
                         "s-1  bay 3  port 1-2.3  /dev/hidraw0  USB \"TF-0001\"  "
                         "controller 1  1.30 → 1.30"))
        << again.out;
    // The count is still that of the listing, so neither station run exchanged a report with the
    // bridge on port 2-4.
    EXPECT_EQ(bridges.Exchanges(1), listedExchanges);
    ExpectSystemLibraryLoaded(bridges);
}

// The station lists the bridges through the system's library without
// opening them, and its child processes update each one.
TEST_F(RealLibraryTest, AStationUpdatesEveryBridge) {
    FakeBridges bridges({FakeBridge{L"TF-0001"}, FakeBridge{L"TF-0002"}});
    const std::string file = folder_.File("fw.LDR");
    WriteFirmware(file, FirmwareFile(130, 300));
    const CliRun run = Run(
        bridges, {"station", file, "--count", "2", "--history", folder_.File("history.sqlite")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The printed hash covers the whole firmware file, whereas the flash is compared further down
    // with the data part alone.
    const std::string sha = FormatSha256(ComputeSha256(FirmwareFile(130, 300)));
    // Each text completes "/dev/hidraw", giving for example "/dev/hidraw0  USB "TF-0001"". The
    // lines are looked for one by one, so the order in which the bridges finish does not matter.
    for (const std::string_view bridge : {"0  USB \"TF-0001\"", "1  USB \"TF-0002\""}) {
        EXPECT_TRUE(Contains(run.out, "/dev/hidraw" + std::string(bridge) +
                                          "  controller 1  - → 1.30  SHA-256 " + sha + "  updated"))
            << run.out;
    }
    EXPECT_TRUE(Contains(run.out, "Passed: 2, failed: 0, skipped: 0\n")) << run.out;
    const std::vector<uint8_t> data = FirmwareData(130, 300);
    bridges.WithModel([&](sim::Model& model) {
        for (int i = 0; i < 2; ++i) {
            const std::vector<uint8_t>& flash = model.FindBridge(i)->controller.Flash();
            EXPECT_TRUE(std::equal(data.begin(), data.end(), flash.begin())) << i;
        }
    });
    ExpectSystemLibraryLoaded(bridges);
}

TEST_F(RealLibraryTest, ASecondProcessFindsTheBridgeLocked) {
    FakeBridges bridges;
    std::vector<std::string> env = bridges.Environment();
    CliProcess watch(CliLaunch{{"watch", "--lang", "en"}, env});
    std::string line;
    bool connected = false;
    // Reads on until the program reports the controller; a ReadLine that returns false ends the
    // loop with `connected` still false.
    while (!connected && watch.ReadLine(line, 10s)) {
        connected = Contains(line, "Controller is connected");
    }
    // The second program may start only once the first holds the bridge; otherwise it could open
    // the bridge itself and the test would prove nothing.
    ASSERT_TRUE(connected);
    const CliRun second = Run(bridges, {"info"});
    EXPECT_EQ(second.exitCode, 7) << second.out;
    EXPECT_TRUE(Contains(second.err, "The controller is in use by another program")) << second.err;
    // The watching program has to end before the library check, since its note is written at exit.
    // Exit code 0 also shows that it handled the signal rather than being killed by it.
    watch.Signal(SIGINT);
    EXPECT_EQ(watch.Wait().exitCode, 0);
    ExpectSystemLibraryLoaded(bridges);
}

// Why a listed bridge cannot be opened, as the system tells hidapi.
TEST_F(RealLibraryTest, AFailedOpenSaysWhy) {
    // `fault` changes the bridges before any program starts, and `env` goes to both programs.
    // `exitCode` and `text` are what info must give, `state` what list must show for the same
    // bridge.
    struct Case {
        const char* what;
        void (*fault)(FakeBridges&);
        std::vector<std::string> env;
        int exitCode;
        const char* text;
        const char* state;
    };
    // Mode 0600 lacks the bits for other users, so the preloaded open() answers EACCES even to
    // root. A removed node passes that check and fails in the real open. The busy case needs no
    // change to the bridges, because the variable alone makes open() answer EBUSY.
    const Case cases[] = {
        {"not readable",
         [](FakeBridges& b) { b.SetNodeMode(0, 0600); },
         {},
         6,
         "Access to the controller was denied: install the udev rule",
         "no-access"},
        {"node gone",
         [](FakeBridges& b) { b.RemoveNode(0); },
         {},
         8,
         "Controller is disconnected",
         "unusable"},
        {"busy",
         [](FakeBridges&) {},
         {"TOUCHFLASH_REAL_BUSY_NODE=/dev/hidraw0"},
         7,
         "The controller is in use by another program",
         "in-use"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New bridges for each case, so that a removed node or changed mode does not carry over
        // into the next.
        FakeBridges bridges;
        c.fault(bridges);
        const CliRun info = Run(bridges, {"info"}, c.env);
        EXPECT_EQ(info.exitCode, c.exitCode) << info.out << info.err;
        EXPECT_TRUE(Contains(info.err, c.text)) << info.err;
        const CliRun list = Run(bridges, {"list", "--json"}, c.env);
        EXPECT_TRUE(Contains(list.out, std::string("\"state\":\"") + c.state + "\"")) << list.out;
        ExpectSystemLibraryLoaded(bridges);
    }
}

// hidapi turns the USB strings into wide text by the program's locale.
TEST_F(RealLibraryTest, AProductStringBeyondAsciiIsListed) {
    FakeBridges bridges({FakeBridge{L"TF-€", L"I2C-VOSKET€"}});
    const CliRun list = Run(bridges, {"list"}, {"LANG=C.UTF-8"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    // The product string differs from the expected "I2C-VOSKET" by its last character, so the
    // bridge is listed as another device and no controller line follows. The serial number shows
    // that the text survives the conversion.
    EXPECT_EQ(
        list.out,
        "/dev/hidraw0  port 1-1  serial number \"TF-€\"  \"QOR\" \"I2C-VOSKET€\"  another device "
        "with the same IDs\nBridges found: 1\n");
    ExpectSystemLibraryLoaded(bridges);
}

// hidapi lists a node once per top-level collection of its report descriptor.
TEST_F(RealLibraryTest, ABridgeWithTwoCollectionsIsOneBridge) {
    FakeBridge bridge;
    bridge.twoCollections = true;
    FakeBridges bridges({bridge});
    const CliRun list = Run(bridges, {"list"});
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(list.out,
              "/dev/hidraw0  port 1-1  serial number \"\"  \"QOR\" \"I2C-VOSKET\"  can be opened\n"
              "  controller \"QOR-ZUMEK-BOOT\"  serial number 1  application not loaded  boot "
              "loader 1.00  running boot loader\n"
              "Bridges found: 1\n");
    // Names no device: if the two entries counted as two bridges, info would have to ask which one
    // is meant.
    const CliRun info = Run(bridges, {"info"});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    ExpectSystemLibraryLoaded(bridges);
}

// Without fstat() on the node (as umockdev 0.17 alone has it) hidapi cannot
// tell an open handle's device information.
TEST_F(RealLibraryTest, AFailedDeviceInformationQuerySaysWhatFailed) {
    FakeBridges bridges;
    // The value must be exactly "1" for the preloaded fstat() to step aside.
    const CliRun info = Run(bridges, {"info"}, {"TOUCHFLASH_REAL_NO_FSTAT=1"});
    EXPECT_EQ(info.exitCode, 1) << info.out << info.err;
    EXPECT_TRUE(Contains(info.err, "Reading the bridge's USB information failed: ")) << info.err;
    // The bridge is still plugged in, so this failure must not be reported as a lost connection.
    EXPECT_FALSE(Contains(info.err, "Controller is disconnected")) << info.err;
    ExpectSystemLibraryLoaded(bridges);
}

#ifdef TOUCHFLASH_WINDOW_AGENT
// The built window, on the offscreen platform, watched by the benchmarks'
// agent until it enables its update button for the announced controller.
TEST_F(RealLibraryTest, TheWindowAnnouncesTheController) {
    FakeBridges bridges;
    // A copy, so that its settings file is the test's own.
    std::string program = folder_.File("touchflash");
    std::filesystem::copy_file(TOUCHFLASH_WINDOW, program);
    const std::string report = folder_.File("report.txt");
    // Qt wants its runtime folder private.
    const std::filesystem::path runtime = folder_.Path() / "runtime";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    // The window gets exactly the entries collected here and inherits nothing else, so the
    // settings and display of whoever runs the tests have no influence.
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "HOME=" + folder_.Path().string(),
                                    "XDG_RUNTIME_DIR=" + runtime.string(),
                                    "TOUCHFLASH_BENCH_REPORT=" + report};
    for (std::string entry : bridges.Environment()) {
        // Puts the agent in front of the libraries already listed: "LD_PRELOAD=a:b" becomes
        // "LD_PRELOAD=agent:a:b". Replacing the entry instead would lose the faked bridges.
        if (entry.rfind("LD_PRELOAD=", 0) == 0) {
            entry.insert(std::strlen("LD_PRELOAD="), TOUCHFLASH_WINDOW_AGENT ":");
        }
        env.push_back(entry);
    }
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "PATH=", 5) == 0) {
            env.emplace_back(*entry);
        }
    }
    // These pointers refer to the strings inside `env`, so `env` must not change from here until
    // the program is started.
    std::vector<char*> envPointers;
    for (std::string& entry : env) {
        envPointers.push_back(entry.data());
    }
    envPointers.push_back(nullptr);
    std::vector<char*> argv = {program.data(), nullptr};
    pid_t pid = -1;
    // posix_spawn returns its error instead of setting errno. Stopping here matters: with `pid`
    // still -1, the kill() below would signal every process the user may signal.
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envPointers.data()),
              0);
    bool announced = false;
    bool ended = false;
    int status = 0;
    WaitUntil(
        [&] {
            announced = Contains(ReadBytes(report), "announced_ns=");
            // With WNOHANG, waitpid gives 0 while the window runs and its ID once it has ended.
            // That call also collects the process, so the result is kept in `ended` and no second
            // wait or signal follows.
            ended = waitpid(pid, &status, WNOHANG) == pid;
            return announced || ended;
        },
        30s);
    if (!ended) {
        // A window killed outright by SIGTERM would fail the WIFEXITED check below, so it has to
        // turn the signal into a normal exit. The blocking wait makes sure its note is written
        // before the library check.
        kill(pid, SIGTERM);
        waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(announced) << ReadBytes(report);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ExpectSystemLibraryLoaded(bridges);
}
#endif

}  // namespace
