// Which controller touchflash-cli acts on: the one plugged in, or the one
// named by --device or --serial, never another; and another program's bridge
// given a moment to be let go.
#include <QJsonArray>
#include <chrono>

#include "link/result.h"
#include "tests/cli/cli_fixture.h"
#include "tests/device/other_program.h"

namespace {

using namespace std::chrono_literals;

// Two bridges: TF-0001 with controller 1, TF-0002 with controller 77.
const std::vector<std::string> kTwoBridges = {
    "bridges = 2",
    "bridge_serial = TF-0001",
    "bridge1.bridge_serial = TF-0002",
    "bridge1.boot.serial_number = 77",
};

// Runs four commands with neither --device nor --serial. Each must end with 10 and list the
// candidates on standard error, where the user finds the path or serial number to choose by; the
// same refusal is then read in Russian and as JSON.
TEST_F(CliTest, SeveralBridgesWithoutAChoiceAreListedAndNoneIsActedOn) {
    SKIP_AGAINST_WINDOWS_PROGRAM("names bridges by the Linux stand-in paths sim:N");
    const VirtualController controller(kTwoBridges);
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 64));
    const std::string listed =
        "Several controllers are plugged in: choose one with --device or --serial\n"
        "  sim:0  USB serial number \"TF-0001\"  controller serial number 1\n"
        "  sim:1  USB serial number \"TF-0002\"  controller serial number 77\n";
    for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
             {"info"}, {"reset"}, {"update", file, "--yes"}, {"watch"}}) {
        SCOPED_TRACE(command.front());
        std::vector<std::string> args = command;
        // The checks for CMD:83 and CMD:82 search the log on standard error, so without --log they
        // would hold whatever was sent.
        args.insert(args.end(), {"--log", "--lang", "en"});
        const CliRun run = Run(controller, args);
        EXPECT_EQ(run.exitCode, 10) << run.err;
        EXPECT_EQ(run.out, "");
        // Each controller was read for the list; nothing more was sent.
        EXPECT_TRUE(Contains(run.err, listed)) << run.err;
        EXPECT_FALSE(Contains(run.err, "CMD:83")) << run.err;
        EXPECT_FALSE(Contains(run.err, "CMD:82")) << run.err;
    }
    EXPECT_TRUE(controller.Flash().empty());

    const CliRun russian = Run(controller, {"info", "--lang", "ru"});
    EXPECT_EQ(russian.exitCode, 10);
    EXPECT_TRUE(Contains(russian.err,
                         "Подключено несколько контроллеров: выберите один с --device или "
                         "--serial\n  sim:0  серийный номер USB \"TF-0001\"  серийный номер "
                         "контроллера 1\n"))
        << russian.err;

    const CliRun json = Run(controller, {"info", "--json", "--lang", "en"});
    const QJsonObject result = JsonResult(json);
    EXPECT_EQ(result.value("code").toInt(), 10);
    // The bridges come in the order of the text list, so index 1 is sim:1, with TF-0002 and
    // controller 77.
    const QJsonArray bridges = result.value("bridges").toArray();
    ASSERT_EQ(bridges.size(), 2);
    EXPECT_EQ(Text(bridges[1].toObject(), "path"), "sim:1");
    EXPECT_EQ(Text(bridges[1].toObject(), "serial_number"), "TF-0002");
    EXPECT_EQ(bridges[1].toObject().value("controller").toObject().value("serial_number").toInt(),
              77);
}

// A name picks exactly one bridge, or the command refuses and says what is
// plugged in.
TEST_F(CliTest, DeviceAndSerialNameOneBridgeOrTheCommandRefuses) {
    SKIP_AGAINST_WINDOWS_PROGRAM("names bridges by the Linux stand-in paths sim:N");
    struct Case {
        const char* name;
        std::vector<std::string> config;
        std::vector<std::string> choice;
        int code;
        std::string shown;  // on standard output (success) or standard error
    };
    // The appended line sets bridge1.bridge_serial a second time, and the later setting counts:
    // both bridges then report TF-0001, while their controllers keep 1 and 77 and their paths stay
    // distinct.
    std::vector<std::string> duplicates = kTwoBridges;
    duplicates.push_back("bridge1.bridge_serial = TF-0001");
    // Here both controllers report 1, so only the path or the USB serial number tells the bridges
    // apart.
    std::vector<std::string> sameController = kTwoBridges;
    sameController.push_back("bridge1.boot.serial_number = 1");
    // The exit code follows the number of matches: 0 for one, 8 for none, 10 for several. Naming
    // both options gives 2 even though TF-0002 and 77 are the same bridge. A failed --device lists
    // USB serial numbers alone, while a failed --serial also lists what each controller reported.
    const Case cases[] = {
        {"USB serial", kTwoBridges, {"--device", "TF-0002"}, 0, "The serial number   77\n"},
        {"path", kTwoBridges, {"--device", "sim:0"}, 0, "The serial number   1\n"},
        {"controller serial", kTwoBridges, {"--serial", "77"}, 0, "The serial number   77\n"},
        {"mistyped device",
         kTwoBridges,
         {"--device", "TF-0003"},
         8,
         "No bridge matches --device \"TF-0003\"\nPlugged in:\n"
         "  sim:0  USB serial number \"TF-0001\"\n"
         "  sim:1  USB serial number \"TF-0002\"\n"},
        {"device with nothing plugged in",
         {"bridges = 0"},
         {"--device", "TF-0003"},
         8,
         "No bridge matches --device \"TF-0003\"\nNo bridge is plugged in\n"},
        {"unknown controller serial",
         kTwoBridges,
         {"--serial", "5"},
         8,
         "No controller reports serial number 5\nPlugged in:\n"
         "  sim:0  USB serial number \"TF-0001\"  controller serial number 1\n"
         "  sim:1  USB serial number \"TF-0002\"  controller serial number 77\n"},
        {"duplicate USB serials",
         duplicates,
         {"--device", "TF-0001"},
         10,
         "Several bridges match --device \"TF-0001\": choose one by its path, or the controller "
         "with --serial\n"
         "  sim:0  USB serial number \"TF-0001\"  controller serial number 1\n"
         "  sim:1  USB serial number \"TF-0001\"  controller serial number 77\n"},
        {"a path among duplicate USB serials",
         duplicates,
         {"--device", "sim:1"},
         0,
         "The serial number   77\n"},
        {"a controller serial among duplicate USB serials",
         duplicates,
         {"--serial", "77"},
         0,
         "The serial number   77\n"},
        {"duplicate controller serials",
         sameController,
         {"--serial", "1"},
         10,
         "Several controllers report serial number 1: choose the bridge by its path with "
         "--device\n"
         "  sim:0  USB serial number \"TF-0001\"  controller serial number 1\n"
         "  sim:1  USB serial number \"TF-0002\"  controller serial number 1\n"},
        {"both named",
         kTwoBridges,
         {"--device", "TF-0002", "--serial", "77"},
         2,
         "The options --device and --serial exclude each other\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VirtualController controller(c.config);
        std::vector<std::string> args = {"info", "--lang", "en"};
        args.insert(args.end(), c.choice.begin(), c.choice.end());
        const CliRun run = Run(controller, args);
        EXPECT_EQ(run.exitCode, c.code) << run.err;
        // The serial number printed on success shows which bridge was opened: 1 is sim:0 and 77 is
        // sim:1.
        EXPECT_TRUE(Contains(c.code == 0 ? run.out : run.err, c.shown)) << run.out << run.err;
    }
}

// The bug this guards against: with one bridge busy, a second station's
// script took the other station's bridge.
TEST_F(CliTest, ABusyChosenBridgeIsNeverExchangedForAnother) {
    SKIP_AGAINST_WINDOWS_PROGRAM(
        "the bridge is held by a Linux helper, whose lock the Windows program does not see");
    const ScratchFolder nodes;
    const std::string node = nodes.Write("hidraw0", {});
    std::vector<std::string> config = kTwoBridges;
    // The first bridge's path becomes a real file, which a helper process can hold; the second
    // bridge stays free and is the one a wrong fallback would take.
    config.push_back("bridge_path = " + node);
    const VirtualController controller(config);
    OtherProgram other(node);
    // If the helper did not get the bridge, nothing would be busy and the cases below would prove
    // nothing.
    ASSERT_EQ(other.OpenResult(), static_cast<int>(LinkResult::kOk));
    struct Case {
        std::vector<std::string> choice;
        int code;
    };
    // Named by USB serial number or path, the held bridge is known, and the answer is 7, in use.
    // With --serial 1 it is 8: the number has to be read from the controller, which cannot be done
    // while it is held, and the free one reports 77. With no choice the held bridge still counts
    // as plugged in, so two candidates remain and the code is 10, not a quiet use of the free one.
    for (const Case& c : {Case{{"--device", "TF-0001"}, 7}, Case{{"--device", node}, 7},
                          Case{{"--serial", "1"}, 8}, Case{{}, 10}}) {
        SCOPED_TRACE(c.choice.empty() ? "no choice" : c.choice[1]);
        std::vector<std::string> args = {"reset", "--log", "--lang", "en"};
        args.insert(args.end(), c.choice.begin(), c.choice.end());
        const CliRun run = Run(controller, args);
        EXPECT_EQ(run.exitCode, c.code) << run.err;
        // No controller was reset: the free bridge's was read at most.
        EXPECT_FALSE(Contains(run.err, "< CMD:FF")) << run.err;
    }
    // The busy bridge is shown as such where the controllers are listed.
    const CliRun serial = Run(controller, {"info", "--serial", "1", "--lang", "en"});
    // A bridge that could not be read stays in the list, with the reason in place of its
    // controller's serial number, so the user can see why 1 was not found.
    EXPECT_TRUE(
        Contains(serial.err, "  " + node +
                                 "  USB serial number \"TF-0001\"  controller not read: The "
                                 "controller is in use by another program\n"))
        << serial.err;
}

// Another program's short hold (its listing's look at the bridge) makes no
// command fail: it is tried again for up to 1 s.
TEST_F(CliTest, ABridgeHeldForAMomentIsTriedAgainForASecond) {
    SKIP_AGAINST_WINDOWS_PROGRAM(
        "the bridge is held by a Linux helper, whose lock the Windows program does not see");
    const ScratchFolder nodes;
    const std::string node = nodes.Write("hidraw0", {});
    const VirtualController controller({"bridge_path = " + node});

    // Let go while the command tries again: it goes ahead.
    {
        OtherProgram other(node);
        ASSERT_EQ(other.OpenResult(), static_cast<int>(LinkResult::kOk));
        // Started as a process rather than through Run, since the test has to act while the
        // command is still trying.
        CliProcess info(CliLaunch{{"info", "--json", "--lang", "en"}, {controller.Environment()}});
        std::string line;
        bool held = false;
        // Waits until the command reports the bridge in use before letting go; an earlier release
        // could let the first attempt succeed and test no retry. If ReadLine gives up first, held
        // stays false and the assertion below fails.
        while (!held && info.ReadLine(line, 10s)) {
            held = Contains(line, "\"The controller is in use by another program\"");
        }
        ASSERT_TRUE(held);
        other.End();
        const CliRun run = info.Wait();
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // The failed attempts must leave no device event of their own, only the one of the attempt
        // that succeeded.
        EXPECT_EQ(Events(ParseJsonLines(run.out), "device").size(), 1u);
    }
    // Held on: in use, once the second has passed.
    OtherProgram other(node);
    ASSERT_EQ(other.OpenResult(), static_cast<int>(LinkResult::kOk));
    // Taken before the program starts, so the time includes its launch; that is why only the lower
    // bound of 1 s is checked.
    const auto start = std::chrono::steady_clock::now();
    const CliRun run = Run(controller, {"info", "--lang", "en"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.exitCode, 7);
    // Compared whole: the repeated attempts must leave one error, not one for each.
    EXPECT_EQ(run.err,
              "Error reading the device configuration\nThe controller is in use by another "
              "program\n");
    EXPECT_GE(took, 1s);
}

}  // namespace
