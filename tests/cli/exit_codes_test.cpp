// Every exit code of touchflash-cli's table, each from a run that earns it.
#include <signal.h>

#include "tests/cli/cli_fixture.h"

namespace {

using namespace std::chrono_literals;

// One run and its expected end. `config` holds settings for the virtual controller, and an empty
// one leaves the defaults; `file` is used only when "FILE" is among the arguments.
struct ExitCase {
    const char* name;
    std::vector<std::string> config;
    std::vector<std::string> args;  // "FILE" stands for the case's firmware file
    std::vector<uint8_t> file;
    int code;
    std::string text;  // the final result's text (English)
};

std::vector<ExitCase> Cases() {
    std::vector<uint8_t> corrupt = FirmwareFile(130, 64);
    corrupt.back() ^= 0xFF;
    return {
        {"info", {}, {"info"}, {}, 0, "Controller \"QOR-ZUMEK-BOOT\" is connected"},
        {"update",
         {},
         {"update", "FILE"},
         FirmwareFile(130, 64),
         0,
         "The device is updated to version 1.30"},
        {"unknown command",
         {},
         {"flash"},
         {},
         2,
         "Unknown command \"flash\"\nSee touchflash-cli --help"},
        {"update without a file",
         {},
         {"update"},
         {},
         2,
         "The update command needs a firmware file\nSee touchflash-cli --help"},
        {"unknown language",
         {},
         {"info", "--lang", "de"},
         {},
         2,
         "The language must be ru or en, not \"de\"\nSee touchflash-cli --help"},
        {"--yes outside update",
         {},
         {"reset", "--yes"},
         {},
         2,
         "The option --yes does not apply to the command reset\nSee touchflash-cli --help"},
        {"missing file",
         {},
         {"update", "/nonexistent/fw.LDR"},
         {},
         3,
         "Error opening file \"fw.LDR\""},
        {"damaged file", {}, {"update", "FILE"}, corrupt, 3, "Error in file \"fw.LDR\""},
        {"other product",
         {},
         {"update", "FILE"},
         FirmwareFile(130, 64, 0, 9),
         4,
         "This update is not for this device"},
        {"other serial number",
         {},
         {"update", "FILE"},
         FirmwareFile(130, 64, 5),
         4,
         "No update for this serial number"},
        {"same version without a terminal",
         {"start_mode = app", "app.app_version = 130"},
         {"update", "FILE"},
         FirmwareFile(130, 64),
         5,
         "Are you trying to download the same version as in the device: not confirmed (no "
         "terminal to ask on; --allow-reinstall or --yes answers yes)"},
        {"older version without a terminal",
         {"start_mode = app", "app.app_version = 131"},
         {"update", "FILE"},
         FirmwareFile(130, 64),
         5,
         "Are you trying to download an older version than the device: not confirmed (no "
         "terminal to ask on; --allow-older or --yes answers yes)"},
        {"no access",
         {"bridge_openable = 0"},
         {"reset"},
         {},
         6,
         "Failed to reset the device\nAccess to the controller was denied: install the udev rule "
         "described in the README"},
        {"bridge lost at the first chunk to a boot loader",
         {"unplug_after_chunks = 1"},
         {"update", "FILE"},
         FirmwareFile(130, 64),
         1,
         "Failed to update the firmware\nController is disconnected"},
        {"no bridge",
         {"bridges = 0"},
         {"info"},
         {},
         8,
         "Error reading the device configuration\nController is disconnected"},
        {"several controllers and no choice",
         {"bridges = 2"},
         {"reset"},
         {},
         10,
         "Several controllers are plugged in: choose one with --device or --serial\n"
         "  sim:0  USB serial number \"\"  controller serial number 1\n"
         "  sim:1  USB serial number \"\"  controller serial number 1"},
        {"no controller behind the bridge to update",
         {"bridges = 0"},
         {"update", "FILE"},
         FirmwareFile(130, 64),
         8,
         "Error reading the device configuration\nController is disconnected"},
    };
}

// The case's words, with its firmware file written for `controller`.
std::vector<std::string> Words(const ExitCase& c, const VirtualController& controller, bool json) {
    std::vector<std::string> args = c.args;
    for (std::string& arg : args) {
        if (arg == "FILE") {
            // The placeholder becomes the path of the file just written. The arguments are a copy,
            // so the case itself keeps "FILE" for its second run.
            arg = controller.WriteFile("fw.LDR", c.file);
        }
    }
    // Added even when the case names a language itself: "info --lang de --lang en" must still be
    // refused because of "de".
    args.insert(args.end(), {"--lang", "en"});
    if (json) {
        args.push_back("--json");
    }
    return args;
}

TEST_F(CliTest, EveryExitCodeOfTheTable) {
    SKIP_AGAINST_WINDOWS_PROGRAM(
        "no access cannot be made for a root user under wine, nor a broken library by "
        "LD_LIBRARY_PATH");
    for (const ExitCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const VirtualController controller(c.config);
        const CliRun text = Run(controller, Words(c, controller, false));
        EXPECT_EQ(text.exitCode, c.code) << text.err;
        // As text: success on standard output, anything else on standard error.
        EXPECT_TRUE(Contains(c.code == 0 ? text.out : text.err, c.text + "\n"))
            << text.out << text.err;

        const VirtualController fresh(c.config);
        const CliRun json = Run(fresh, Words(c, fresh, true));
        EXPECT_EQ(json.exitCode, c.code);
        EXPECT_EQ(Text(JsonResult(json), "text"), c.text);
        // Without access, where the udev rule is and what to do: a line of
        // its own, or a member of its own beside the text.
        const std::string guidance =
            "Access to the controller was denied. The udev rule: "
            "/usr/lib/udev/rules.d/70-touchflash.rules (built from source: install it as the "
            "README describes); then plug the controller in again.";
        EXPECT_EQ(Contains(text.err, c.text + "\n" + guidance + "\n"), c.code == 6) << text.err;
        EXPECT_EQ(Text(JsonResult(json), "guidance"), c.code == 6 ? guidance : "");
    }
}

// Both updates use the same controller and the same file, so --yes alone makes the difference
// between refusal and success.
TEST_F(CliTest, RefusedVersionWritesNothing) {
    const VirtualController controller({"start_mode = app", "app.app_version = 130"});
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 64));
    EXPECT_EQ(Run(controller, {"update", file, "--lang", "en"}).exitCode, 5);
    // Code 5 alone would not prove that the question comes before the first write; the empty flash
    // does.
    EXPECT_TRUE(controller.Flash().empty());
    // --yes answers the question and the update goes through.
    const CliRun yes = Run(controller, {"update", file, "--yes", "--lang", "en"});
    EXPECT_EQ(yes.exitCode, 0) << yes.err;
    // The question is printed even though --yes answers it, and the answer is marked as coming
    // from the option. It goes to standard error, apart from the result.
    EXPECT_TRUE(Contains(yes.err,
                         "Are you trying to download the same version as in the device\n"
                         "Continue? [y/N] y (--yes)\n"))
        << yes.err;
}

TEST_F(CliTest, LinkFailureCarriesTheResultText) {
    SKIP_AGAINST_WINDOWS_PROGRAM("the broken library is put in place by LD_LIBRARY_PATH");
    const VirtualController controller;
    // The HID library without one of its entry points.
    const CliRun run =
        Run(controller, {"info", "--lang", "en"}, {"LD_LIBRARY_PATH=" TOUCHFLASH_SIM_BROKEN_DIR});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "Error reading the device configuration\nThere is no function in the driver "
              "libhidapi-hidraw.so.0\n");
    // A controller that never answers.
    const VirtualController silent({"answer_ms = 1500"});
    const CliRun timeout = Run(silent, {"reset", "--json", "--lang", "en"});
    EXPECT_EQ(timeout.exitCode, 1);
    EXPECT_EQ(Text(JsonResult(timeout), "text"),
              "Failed to reset the device\nOut of the timeout response");
}

// One program per controller: while one touchflash-cli holds the bridge, a
// second is refused at once, sends nothing, and says so with its own code.
TEST_F(CliTest, BridgeInUseByAnotherProgram) {
    const ScratchFolder nodes;
    // A real file as the bridge's node, so that it can be locked.
    const std::string node = nodes.Write("hidraw0", {});
    const VirtualController controller({"bridge_path = " + node});
    // The watch keeps the bridge open for as long as it runs, which makes it the first program of
    // the two.
    CliProcess holder(CliLaunch{{"watch", "--lang", "en"}, {controller.Environment()}});
    std::string line;
    bool announced = false;
    // The announcement proves that the holder has opened the bridge. Starting the second program
    // earlier would leave it to chance which of them gets it.
    while (!announced && holder.ReadLine(line, 10s)) {
        announced = line == "Controller \"QOR-ZUMEK-BOOT\" is connected";
    }
    // Nothing below has a meaning without a holder. When this stops the test, the destructor of
    // `holder` ends the process.
    ASSERT_TRUE(announced);

    // The communication log shows the request the command formed; no answer
    // comes back, for nothing reaches the bridge.
    const CliRun reset = Run(controller, {"reset", "--log", "--lang", "en"});
    EXPECT_EQ(reset.exitCode, 7);
    EXPECT_TRUE(Contains(
        reset.err, "Failed to reset the device\nThe controller is in use by another program\n"))
        << reset.err;
    // With --log an answer would show up as " < CMD:", so its absence is the evidence that none
    // came back.
    EXPECT_FALSE(Contains(reset.err, " < CMD:")) << reset.err;
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 64));
    // An update is refused while it reads the device configuration, before any writing, and the
    // empty flash below confirms it. The text is checked in Russian this time.
    const CliRun update = Run(controller, {"update", file, "--json", "--lang", "ru"});
    EXPECT_EQ(update.exitCode, 7);
    EXPECT_EQ(Text(JsonResult(update), "text"),
              "Ошибка чтения конфигурации устройства\nКонтроллер занят другой программой");
    EXPECT_TRUE(controller.Flash().empty());
    // Listing still works while the bridge is held: it reports the bridge as in use instead of
    // leaving it out.
    const CliRun list = Run(controller, {"list", "--json", "--lang", "en"});
    const std::vector<QJsonObject> bridges = Events(ParseJsonLines(list.out), "bridge");
    ASSERT_EQ(bridges.size(), 1u);
    EXPECT_EQ(Text(bridges[0], "state"), "in-use");
    EXPECT_EQ(Text(bridges[0], "state_text"), "The controller is in use by another program");

    // Once the holder has ended, the bridge is free.
    holder.Signal(SIGINT);
    // Wait() returns after the process is gone, so the next command cannot meet a bridge that is
    // still held.
    EXPECT_EQ(holder.Wait().exitCode, 0);
    // The same command that was refused above now succeeds, which shows that the refusal came from
    // the holder and left nothing locked.
    const CliRun after = Run(controller, {"reset", "--log", "--lang", "en"});
    EXPECT_EQ(after.exitCode, 0);
    EXPECT_TRUE(Contains(after.err, " > CMD:83 OFFSET:0000 LEN:00")) << after.err;
}

}  // namespace
