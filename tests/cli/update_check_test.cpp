// update --check, and the consents to write the same or an older version.
#include <filesystem>

#include "tests/cli/cli_fixture.h"

namespace {

// A controller running application 1.30.
const std::vector<std::string> kRunning130 = {"start_mode = app", "app.app_version = 130"};

// Every check of the update, and what it would do: nothing is written and no
// record is made, whatever the decision.
TEST_F(CliTest, CheckSaysWhatAnUpdateWouldDoAndWritesNothing) {
    // The text and JSON runs of a case share the same expectations. An empty config leaves the
    // controller in its boot loader with no application, and text has no line end because the JSON
    // field carries none.
    struct Case {
        const char* name;
        std::vector<std::string> config;
        std::vector<uint8_t> file;
        std::vector<std::string> options;
        int code;
        const char* decision;
        std::string text;
    };
    // The third argument of FirmwareFile makes the serial number differ and the fourth the
    // product. Either one is refused with code 4, while a version lacking its consent gives code
    // 5.
    const Case cases[] = {
        {"newer on a boot loader",
         {},
         FirmwareFile(130, 64),
         {},
         0,
         "would-write",
         "Check passed: an update would write version 1.30 (the controller runs no application); "
         "nothing was written"},
        {"same version without consent",
         kRunning130,
         FirmwareFile(130, 64),
         {},
         5,
         "version-not-allowed",
         "The controller already runs version 1.30: an update would not write it again without "
         "--allow-reinstall or --yes"},
        {"same version allowed",
         kRunning130,
         FirmwareFile(130, 64),
         {"--allow-reinstall"},
         0,
         "would-write",
         "Check passed: an update would write the same version 1.30 again; nothing was written"},
        {"older version, only a reinstall allowed",
         kRunning130,
         FirmwareFile(129, 64),
         {"--allow-reinstall"},
         5,
         "version-not-allowed",
         "The controller runs the newer version 1.30: an update would not write 1.29 without "
         "--allow-older or --yes"},
        {"older version with --yes",
         kRunning130,
         FirmwareFile(129, 64),
         {"--yes"},
         0,
         "would-write",
         "Check passed: an update would write the older version 1.29 (the controller runs "
         "1.30); nothing was written"},
        {"another product",
         {},
         FirmwareFile(130, 64, 0, 9),
         {},
         4,
         "not-for-controller",
         "This update is not for this device"},
        {"another serial number",
         {},
         FirmwareFile(130, 64, 5),
         {},
         4,
         "not-for-controller",
         "No update for this serial number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own controller, so the empty state checked below can only come from
        // this case's run.
        const VirtualController controller(c.config);
        const TempFolder folder;
        // The path lies in a fresh folder and is only named here, never created, so a file found
        // there later would have been made by the program.
        const std::string history = folder.File("history.sqlite");
        std::vector<std::string> args = {
            "update", "--check", controller.WriteFile("fw.LDR", c.file), "--history", history,
            "--lang", "en"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const CliRun text = Run(controller, args);
        EXPECT_EQ(text.exitCode, c.code) << text.err;
        // A passed check speaks on standard output, a refused one on standard error. The added
        // line end pins where the sentence stops: a message that went on after "--yes" would not
        // match.
        EXPECT_TRUE(Contains(c.code == 0 ? text.out : text.err, c.text + "\n"))
            << text.out << text.err;
        // Nothing asked, nothing written, no record.
        EXPECT_FALSE(Contains(text.err, "[y/N]")) << text.err;
        EXPECT_TRUE(controller.State().empty());
        EXPECT_FALSE(std::filesystem::exists(history));

        // The same controller serves again, since the text run has just been shown to leave it
        // unchanged.
        args.push_back("--json");
        const CliRun json = Run(controller, args);
        const QJsonObject result = JsonResult(json);
        EXPECT_EQ(result.value("code").toInt(), c.code);
        EXPECT_EQ(Text(result, "decision"), c.decision);
        EXPECT_EQ(Text(result, "text"), c.text);
        // Byte 4 of the file tells the two versions used here apart: 129 expects "1.29", and
        // anything else "1.30". A case with a third version needs more than this choice.
        EXPECT_EQ(Text(result, "file_version"), c.file[4] == 129 ? "1.29" : "1.30");
        // A real update reports progress already at 0 bytes, so an empty list means that writing
        // never began.
        EXPECT_TRUE(Events(ParseJsonLines(json.out), "progress").empty());
    }
}

TEST_F(CliTest, CheckNamesWhatTheUpdateWouldChange) {
    // The controller runs 131 and the file holds 130, so the change is a downgrade and needs
    // --allow-older to reach "would-write".
    const VirtualController controller({"start_mode = app", "app.app_version = 131"});
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 64));
    const QJsonObject result =
        JsonResult(Run(controller, {"update", "--check", file, "--json", "--allow-older"}));
    EXPECT_EQ(Text(result, "decision"), "would-write");
    EXPECT_EQ(Text(result, "change"), "downgrade");
    EXPECT_EQ(Text(result, "controller_version"), "1.31");
    // This file is also older than the running 1.31 and comes without consent, yet the result must
    // still name the product as the mismatch.
    const QJsonObject mismatch = JsonResult(Run(
        controller, {"update", "--check",
                     controller.WriteFile("other.LDR", FirmwareFile(130, 64, 0, 9)), "--json"}));
    EXPECT_EQ(Text(mismatch, "mismatch"), "product");
    const QJsonObject missing =
        JsonResult(Run(controller, {"update", "--check", "/nonexistent/fw.LDR", "--json"}));
    EXPECT_EQ(missing.value("code").toInt(), 3);
    EXPECT_EQ(Text(missing, "decision"), "file-refused");
    EXPECT_EQ(Text(missing, "refusal"), "unopenable");
    // The file is the good one from above, so the absent bridge is the only reason left for the
    // check not to happen.
    const VirtualController none({"bridges = 0"});
    const QJsonObject absent = JsonResult(Run(none, {"update", "--check", file, "--json"}));
    EXPECT_EQ(absent.value("code").toInt(), 8);
    EXPECT_EQ(Text(absent, "decision"), "not-checked");
}

// --allow-reinstall and --allow-older each allow their own change alone;
// what they answer shows where the question would have been.
TEST_F(CliTest, ReinstallAndOlderVersionsAreAllowedSeparately) {
    struct Case {
        uint16_t file;
        const char* option;
        int code;
    };
    // Each option meets both files, so consent for one change is also shown not to cover the
    // other: 130 over 130 passes with --allow-reinstall but ends with 5 under --allow-older.
    const Case cases[] = {
        {130, "--allow-reinstall", 0},
        {130, "--allow-older", 5},
        {129, "--allow-older", 0},
        {129, "--allow-reinstall", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.file) + " " + c.option);
        const VirtualController controller(kRunning130);
        const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(c.file, 64));
        const CliRun run = Run(controller, {"update", file, c.option, "--lang", "en"});
        EXPECT_EQ(run.exitCode, c.code) << run.err;
        // The running version is 130, so file 130 raises the same-version question and file 129
        // the older-version one.
        const char* question = c.file == 130
                                   ? "Are you trying to download the same version as in the device"
                                   : "Are you trying to download an older version than the device";
        if (c.code == 0) {
            // A question answered by an option is still printed, with the answer and its source,
            // as in "Continue? [y/N] y (--allow-older)".
            EXPECT_TRUE(Contains(
                run.err, std::string(question) + "\nContinue? [y/N] y (" + c.option + ")\n"))
                << run.err;
            EXPECT_FALSE(controller.Flash().empty());
        } else {
            // The refusal names the option that would have helped, not the one given: file 129
            // with --allow-reinstall is pointed to --allow-older.
            const char* allows = c.file == 130 ? "--allow-reinstall" : "--allow-older";
            EXPECT_TRUE(Contains(run.err, std::string(question) +
                                              ": not confirmed (no terminal to ask on; " + allows +
                                              " or --yes answers yes)\n"))
                << run.err;
            EXPECT_TRUE(controller.Flash().empty());
        }
    }
}

}  // namespace
