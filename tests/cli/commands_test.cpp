// touchflash-cli's list, info, reset and watch, its help and its languages.
#include <signal.h>

#include "tests/cli/cli_fixture.h"

namespace {

using namespace std::chrono_literals;

// What a controller with default settings gives. Values start at column 20, one space after the
// longest label, "Application version" with its 19 characters. With --json the last line becomes
// the result, not a log line.
const std::vector<std::string> kInfoEnglish = {
    "******************* Device *******************",
    "Controller          \"QOR-ZUMEK-BOOT\"",
    "The serial number   1",
    "Boot version        1.00",
    "Application version (application is not loaded)",
    "Running             boot loader",
    "Controller \"QOR-ZUMEK-BOOT\" is connected",
};

// The padding counts characters, not bytes: the longest labels have 17 letters, so values start at
// column 18, although each Cyrillic letter takes two bytes in UTF-8.
const std::vector<std::string> kInfoRussian = {
    "**************** Устройство ****************",
    "Контроллер        \"QOR-ZUMEK-BOOT\"",
    "Серийный номер    1",
    "Версия загрузчика 1.00",
    "Версия приложения (Приложение не загружено)",
    "Работает          загрузчик",
    "Контроллер \"QOR-ZUMEK-BOOT\" подключен",
};

// Also covers both spellings of the option, "--lang en" and "--lang=ru". Standard error must stay
// empty on success.
TEST_F(CliTest, InfoPrintsTheDeviceInformationInEitherLanguage) {
    const VirtualController controller;
    const CliRun english = Run(controller, {"info", "--lang", "en"});
    EXPECT_EQ(english.exitCode, 0) << english.err;
    EXPECT_EQ(english.out, Lines(kInfoEnglish));
    EXPECT_EQ(english.err, "");
    const CliRun russian = Run(controller, {"info", "--lang=ru"});
    EXPECT_EQ(russian.exitCode, 0) << russian.err;
    EXPECT_EQ(russian.out, Lines(kInfoRussian));
}

TEST_F(CliTest, InfoOfARunningApplicationAsJson) {
    // Versions are configured as whole numbers whose last two digits follow the point: 123 is
    // shown as "1.23" and 105 as "1.05", with its zero kept.
    const VirtualController controller({"start_mode = app", "app.app_version = 123",
                                        "app.serial_number = 20150001", "app.boot_version = 105"});
    const CliRun run = Run(controller, {"info", "--json", "--lang", "en"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<QJsonObject> objects = ParseJsonLines(run.out);
    const std::vector<QJsonObject> devices = Events(objects, "device");
    // Fatal, because the lines below index the first element; so is the check of the log's size
    // further down.
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(Text(devices[0], "name"), "QOR-ZUMEK-APPL");
    EXPECT_EQ(devices[0].value("serial_number").toInteger(), 20150001);
    EXPECT_EQ(Text(devices[0], "boot_version"), "1.05");
    EXPECT_EQ(Text(devices[0], "app_version"), "1.23");
    EXPECT_EQ(devices[0].value("product_code").toInt(), 1);
    EXPECT_EQ(devices[0].value("type_code").toInt(), 2);
    EXPECT_EQ(Text(devices[0], "mode"), "application");
    const std::vector<QJsonObject> log = Events(objects, "log");
    // The text form has seven lines; the seventh comes as the result event, which leaves six. The
    // indexes match kInfoEnglish: 4 is the application version and 5 the running mode.
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(Text(log[4], "text"), "Application version 1.23");
    EXPECT_EQ(Text(log[5], "text"), "Running             application");
    EXPECT_EQ(Text(JsonResult(run), "text"), "Controller \"QOR-ZUMEK-APPL\" is connected");
}

TEST_F(CliTest, ResetInEitherLanguageAndAsJson) {
    const VirtualController controller;
    const CliRun english = Run(controller, {"reset", "--lang", "en"});
    EXPECT_EQ(english.exitCode, 0) << english.err;
    EXPECT_EQ(english.out, "The device has been reset\n");
    const CliRun russian = Run(controller, {"reset", "--lang", "ru"});
    EXPECT_EQ(russian.out, "Устройство сброшено\n");
    const CliRun json = Run(controller, {"reset", "--json", "--lang", "en"});
    // JsonResult also checks that the result comes last and that its code equals the exit code.
    EXPECT_EQ(Text(JsonResult(json), "text"), "The device has been reset");
}

TEST_F(CliTest, LogPutsTheCommunicationOnStandardErrorOnly) {
    const VirtualController controller;
    const CliRun run = Run(controller, {"reset", "--log", "--lang", "en"});
    EXPECT_EQ(run.exitCode, 0);
    // The same bytes as without --log, so a reader of standard output is not disturbed by the
    // option.
    EXPECT_EQ(run.out, "The device has been reset\n");
    // The window's format: time, direction, command, offset, length.
    EXPECT_TRUE(Contains(run.err, ".") && Contains(run.err, " > CMD:83 OFFSET:0000 LEN:00\n"))
        << run.err;
    EXPECT_TRUE(Contains(run.err, " < CMD:FF OFFSET:0000 LEN:00\n")) << run.err;
    const CliRun quiet = Run(controller, {"reset", "--lang", "en"});
    EXPECT_EQ(quiet.err, "");
}

TEST_F(CliTest, ListShowsEveryBridgeWhetherItCanBeOpenedAndItsController) {
    SKIP_AGAINST_WINDOWS_PROGRAM(
        "bridge paths are the interface files, and a root user cannot be refused the stand-in "
        "interface file");
    // Four bridges for four outcomes: a boot loader, a running application, a bridge that cannot
    // be opened and, added below, a silent controller. A key without a "bridgeN." prefix sets the
    // first bridge: the expected output shows TF-0001 at sim:0 alone, and empty serial numbers at
    // sim:2 and sim:3.
    std::vector<std::string> config = {"bridges = 4",
                                       "bridge_serial = TF-0001",
                                       "bridge1.bridge_serial = TF-0002",
                                       "bridge1.start_mode = app",
                                       "bridge1.app.serial_number = 20150001",
                                       "bridge1.app.app_version = 123",
                                       "bridge1.app.boot_version = 105",
                                       "bridge2.bridge_openable = 0"};
    // The last one's controller does not answer (each list waits out two reads' deadlines).
    std::vector<std::string> silentLast = config;
    silentLast.push_back("bridge3.answer_ms = 1500");
    const VirtualController controller(silentLast);
    const CliRun english = Run(controller, {"list", "--lang", "en"});
    // A refused bridge and a silent controller are reported in their own entries and do not fail
    // the list.
    EXPECT_EQ(english.exitCode, 0) << english.err;
    // Each bridge has its own line, with the controller indented below it. At sim:2 the refusal
    // replaces "can be opened" and no controller line follows, while sim:3 opens and carries the
    // error on its second line.
    EXPECT_EQ(english.out,
              "sim:0  serial number \"TF-0001\"  \"QOR\" \"I2C-VOSKET\"  can be opened\n"
              "  controller \"QOR-ZUMEK-BOOT\"  serial number 1  application not loaded  boot "
              "loader 1.00  running boot loader\n"
              "sim:1  serial number \"TF-0002\"  \"QOR\" \"I2C-VOSKET\"  can be opened\n"
              "  controller \"QOR-ZUMEK-APPL\"  serial number 20150001  application 1.23  boot "
              "loader 1.05  running application\n"
              "sim:2  serial number \"\"  \"QOR\" \"I2C-VOSKET\"  Access to the controller was "
              "denied: install the udev rule described in the README\n"
              "sim:3  serial number \"\"  \"QOR\" \"I2C-VOSKET\"  can be opened\n"
              "  controller not read: Out of the timeout response\n"
              "Bridges found: 4\n");
    // Uses the list without the slow answer, so this run does not wait out the deadlines again;
    // the count is still four.
    const VirtualController answering(config);
    const CliRun russian = Run(answering, {"list", "--lang", "ru"});
    EXPECT_TRUE(Contains(russian.out,
                         "sim:1  серийный номер \"TF-0002\"  \"QOR\" \"I2C-VOSKET\"  "
                         "можно открыть\n"
                         "  контроллер \"QOR-ZUMEK-APPL\"  серийный номер 20150001  приложение "
                         "1.23  загрузчик 1.05  работает приложение\n"))
        << russian.out;
    EXPECT_TRUE(Contains(russian.out, "Найдено мостов: 4\n"));

    const CliRun json = Run(controller, {"list", "--json", "--lang", "en"});
    const std::vector<QJsonObject> bridges = Events(ParseJsonLines(json.out), "bridge");
    ASSERT_EQ(bridges.size(), 4u);
    EXPECT_EQ(Text(bridges[1], "path"), "sim:1");
    EXPECT_EQ(Text(bridges[1], "serial_number"), "TF-0002");
    EXPECT_EQ(Text(bridges[1], "state"), "ready");
    const QJsonObject application = bridges[1].value("controller").toObject();
    EXPECT_EQ(Text(application, "name"), "QOR-ZUMEK-APPL");
    EXPECT_EQ(application.value("serial_number").toInteger(), 20150001);
    EXPECT_EQ(Text(application, "app_version"), "1.23");
    EXPECT_EQ(Text(application, "boot_version"), "1.05");
    EXPECT_EQ(Text(application, "mode"), "application");
    EXPECT_EQ(Text(bridges[1], "controller_error"), "");
    // Qt tells null from a missing key, so this demands that app_version be present and null. In
    // JSON the absent application is no text such as "application not loaded".
    EXPECT_TRUE(bridges[0].value("controller").toObject().value("app_version").isNull());
    // Listed with why, whatever kept the controller from being read.
    EXPECT_EQ(Text(bridges[2], "state"), "no-access");
    EXPECT_TRUE(bridges[2].value("controller").isNull());
    EXPECT_EQ(Text(bridges[2], "controller_error"),
              "Access to the controller was denied: install the udev rule described in the "
              "README");
    // The state speaks of the bridge alone: it can be opened, so it is "ready" even though its
    // controller gave no answer. The failure shows in the null controller and in controller_error.
    EXPECT_EQ(Text(bridges[3], "state"), "ready");
    EXPECT_TRUE(bridges[3].value("controller").isNull());
    EXPECT_EQ(Text(bridges[3], "controller_error"), "Out of the timeout response");
    EXPECT_EQ(JsonResult(json).value("code").toInt(), 0);
}

TEST_F(CliTest, DevicePicksABridgeBySerialNumberOrPath) {
    SKIP_AGAINST_WINDOWS_PROGRAM("names bridges by the Linux stand-in paths sim:N");
    // The two controllers differ in their serial numbers, 1 by default and 77, so the number that
    // info prints tells which bridge was opened.
    const VirtualController controller({"bridges = 2", "bridge_serial = TF-0001",
                                        "bridge1.bridge_serial = TF-0002",
                                        "bridge1.boot.serial_number = 77"});
    const CliRun first = Run(controller, {"info", "--device", "TF-0001", "--lang", "en"});
    EXPECT_TRUE(Contains(first.out, "The serial number   1\n")) << first.out;
    // The USB serial number and the path of the same bridge must lead to the same controller.
    for (const char* device : {"TF-0002", "sim:1"}) {
        const CliRun second = Run(controller, {"info", "--device", device, "--lang", "en"});
        EXPECT_EQ(second.exitCode, 0) << device;
        EXPECT_TRUE(Contains(second.out, "The serial number   77\n")) << device << second.out;
    }
    // A mistyped name says what was asked and what is plugged in.
    const CliRun none = Run(controller, {"info", "--device", "TF-0003", "--lang", "en"});
    // The code that the help lists as "no controller". The message goes to standard error and
    // names each bridge by both forms that --device accepts.
    EXPECT_EQ(none.exitCode, 8);
    EXPECT_EQ(none.err,
              "No bridge matches --device \"TF-0003\"\nPlugged in:\n"
              "  sim:0  USB serial number \"TF-0001\"\n  sim:1  USB serial number \"TF-0002\"\n");
}

TEST_F(CliTest, WatchFollowsTheControllerUntilInterrupted) {
    struct Case {
        const char* language;
        bool json;
        std::string status;  // the status line once the controller is announced
        std::string shown;   // what the watch shows of the announcement
    };
    // The status is compared as a whole line, so in the JSON case the order of the keys and the
    // escaped quotes matter as well. The announcement is looked for anywhere in the output.
    const Case cases[] = {
        {"en", false, "Controller \"QOR-ZUMEK-BOOT\" is connected",
         "******** Controller is connected *************\n"
         "Controller \"QOR-ZUMEK-BOOT\" is connected\n"
         "Controller          \"QOR-ZUMEK-BOOT\"\n"
         "The serial number   1\n"},
        {"ru", false, "Контроллер \"QOR-ZUMEK-BOOT\" подключен",
         "********** Контроллер подключен *********\n"
         "Контроллер \"QOR-ZUMEK-BOOT\" подключен\n"
         "Контроллер        \"QOR-ZUMEK-BOOT\"\n"
         "Серийный номер    1\n"},
        {"en", true,
         "{\"event\":\"status\",\"text\":\"Controller \\\"QOR-ZUMEK-BOOT\\\" is connected\"}",
         "{\"event\":\"log\",\"text\":\"******** Controller is connected *************\"}\n"},
    };
    const VirtualController controller;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.json ? " json" : ""));
        std::vector<std::string> args = {"watch", "--lang", c.language};
        if (c.json) {
            args.push_back("--json");
        }
        CliProcess watch(CliLaunch{args, {controller.Environment()}});
        std::string line;
        bool announced = false;
        // Ends at the status line, or when ReadLine fails because the output ended or no further
        // line came within ten seconds. That limit holds for each line, not for the loop.
        while (!announced && watch.ReadLine(line, 10s)) {
            announced = line == c.status;
        }
        // Not fatal, so a watch that announced nothing is still interrupted and its output shown
        // by the checks below.
        EXPECT_TRUE(announced);
        watch.Signal(SIGINT);
        const CliRun run = watch.Wait();
        // Ctrl+C is the normal way to end a watch, so it gives 0 here and not the 130 that the
        // help lists for an interruption.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // Wait returns the lines that the loop has already read too, so the announcement is found
        // although it may stand before the status line.
        EXPECT_TRUE(Contains(run.out, c.shown)) << run.out;
        if (c.json) {
            // Even an interrupted watch must close its JSON output with a result event, whose code
            // is 0 like the exit code.
            JsonResult(run);
        }
    }
}

// A watch whose reader went away ends as a closed pipe ends a command,
// though the controller is quiet and nothing more would be written; so does
// one that finds its output gone at its first line.
TEST_F(CliTest, WatchEndsWhenItsOutputIsClosed) {
    SKIP_AGAINST_WINDOWS_PROGRAM(
        "wine gives the program no sign of a Linux pipe whose reader closed");
    const VirtualController controller;
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "text");
        std::vector<std::string> args = {"watch", "--lang", "en"};
        if (json) {
            args.push_back("--json");
        }
        CliProcess watch(CliLaunch{args, {controller.Environment()}});
        // The announcement's last line; after it the controller stays as it is.
        std::string line;
        bool announced = false;
        while (!announced && watch.ReadLine(line, 10s)) {
            // A search within the line serves both formats, since JSON wraps the same text in a
            // log event.
            announced = Contains(line, "Application version (application is not loaded)");
        }
        // Fatal, because closing the output earlier would test a watch that still has lines to
        // write, not a quiet one. The destructor ends the program in that case.
        ASSERT_TRUE(announced);
        watch.CloseOutput();
        const CliRun run = watch.Wait();
        // 141 is 128 plus 13, the number of SIGPIPE, as a shell reports it. WaitForExit turns a
        // real death by signal into -1, so the program must have exited with this code itself.
        EXPECT_EQ(run.exitCode, 141) << run.err;
    }
    // Here the very first write fails, without any announcement having been read.
    const CliRun closed = RunCliIntoClosedPipe(CliLaunch{{"watch"}, {controller.Environment()}});
    EXPECT_EQ(closed.exitCode, 141) << closed.err;
}

TEST_F(CliTest, HelpAndVersion) {
    const VirtualController controller;
    const CliRun help = Run(controller, {"--help", "--lang", "en"});
    EXPECT_EQ(help.exitCode, 0);
    // The table of exit codes: every code the program uses, one line each.
    for (const char* row : {"\n  0    success", "\n  1    link failure", "\n  2    usage error",
                            "\n  3    firmware file refused", "\n  4    the file is not for",
                            "\n  5    the same or an older version", "\n  6    no access",
                            "\n  7    the bridge is in use", "\n  8    no controller",
                            "\n  9    the update is not confirmed", "\n  10   several controllers",
                            "\n  129  interrupted by a closed", "\n  130  interrupted by Ctrl+C",
                            "\n  141  interrupted by a closed"}) {
        EXPECT_TRUE(Contains(help.out, row)) << row;
    }
    // Takes the short form -h, so both spellings of the help option are covered.
    const CliRun russian = Run(controller, {"-h", "--lang", "ru"});
    EXPECT_TRUE(Contains(russian.out, "Коды завершения:\n  0    успешно\n")) << russian.out;
    const CliRun version = Run(controller, {"--version", "--lang", "en"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "touchflash-cli, version 1.02\n");
}

TEST_F(CliTest, LanguageFollowsTheLocale) {
    const VirtualController controller;
    struct Case {
        std::vector<std::string> env;
        const char* expected;
    };
    // LC_ALL outranks LC_MESSAGES, which outranks LANG: with LANG=en_US and LC_MESSAGES=ru_RU the
    // text is Russian, while LC_ALL=C turns LANG=ru_RU into English. The empty case really has no
    // locale, because RunCli removes the test's own locale variables; it falls back to English.
    const Case cases[] = {
        {{"LANG=ru_RU.UTF-8"}, "Устройство сброшено\n"},
        {{"LANG=en_GB.UTF-8"}, "The device has been reset\n"},
        {{}, "The device has been reset\n"},
        {{"LANG=en_US.UTF-8", "LC_MESSAGES=ru_RU.UTF-8"}, "Устройство сброшено\n"},
        {{"LANG=ru_RU.UTF-8", "LC_ALL=C"}, "The device has been reset\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(controller, {"reset"}, c.env).out, c.expected);
    }
    // The option on the command line wins over the environment.
    EXPECT_EQ(Run(controller, {"reset", "--lang", "en"}, {"LANG=ru_RU.UTF-8"}).out,
              "The device has been reset\n");
}

// Control characters from outside (a file's name, the bridge's USB serial
// number, the controller's name) reach no terminal: text output shows each as
// '?', on every line that names them, while JSON escapes them and keeps them.
TEST_F(CliTest, ControlCharactersFromOutsideAreShownAsQuestionMarks) {
    SKIP_AGAINST_WINDOWS_PROGRAM(
        "control characters in file names, which Windows refuses, and the station");
    // Split in two because a hex escape takes in every hex digit that follows: "\x071" would be
    // one escape, not the control character and then the digit 1.
    const std::string serial =
        "TF\x1b[2J\x07"
        "1";
    const VirtualController controller(
        {"bridge_serial = " + serial, "boot.name = QOR\x1b]0;x\x07"});
    const std::string file = controller.WriteFile("fw\x1b]0;t\x07.LDR", FirmwareFile(130, 200));
    // Line breaks are the one control character allowed. 0x9B is the one-byte form of the escape
    // sequence opener, but it also occurs inside UTF-8 text, as in the Cyrillic letter Л (D0 9B),
    // so this check suits English output only. The cast matters where char is signed: 0x9B would
    // be negative there and never equal.
    const auto noControls = [](const std::string& text) {
        return std::none_of(text.begin(), text.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return (byte < 0x20 && c != '\n') || byte == 0x7F || byte == 0x9B;
        });
    };
    const CliRun listed = Run(controller, {"list", "--lang", "en"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    // Each control character becomes one '?' and the harmless rest stays: after "TF" the escape
    // turns into '?', "[2J" is kept, the bell turns into '?', and then comes the 1.
    EXPECT_TRUE(Contains(listed.out, "\"TF?[2J?1\"")) << listed.out;
    EXPECT_TRUE(Contains(listed.out, "\"QOR?]0;x?\"")) << listed.out;
    EXPECT_TRUE(noControls(listed.out)) << listed.out;

    const CliRun updated = Run(controller, {"update", file, "--lang", "en"});
    EXPECT_EQ(updated.exitCode, 0) << updated.err;
    // The update names the file without its folder, whereas the station's line below shows the
    // whole path.
    EXPECT_TRUE(Contains(updated.out, "\"fw?]0;t?.LDR\"")) << updated.out;
    EXPECT_TRUE(noControls(updated.out)) << updated.out;
    EXPECT_TRUE(noControls(updated.err)) << updated.err;

    // The station's lines: its file's, and each unit's.
    const CliRun station = Run(controller, {"station", file, "--count", "1", "--lang", "en"});
    EXPECT_EQ(station.exitCode, 0) << station.err;
    EXPECT_TRUE(Contains(station.out, "File " + controller.FolderFile("fw?]0;t?.LDR")))
        << station.out;
    EXPECT_TRUE(Contains(station.out, "  USB \"TF?[2J?1\"  controller 1  ")) << station.out;
    EXPECT_TRUE(noControls(station.out)) << station.out;
    EXPECT_TRUE(noControls(station.err)) << station.err;

    const CliRun json = Run(controller, {"list", "--json"});
    // Raw control characters are not allowed inside JSON strings, so they must appear as escapes.
    // No --lang is needed, as RunCli leaves no locale and the output is English.
    EXPECT_TRUE(noControls(json.out)) << json.out;
    const std::vector<QJsonObject> bridges = Events(ParseJsonLines(json.out), "bridge");
    ASSERT_EQ(bridges.size(), 1u) << json.out;
    // Parsing undoes the escapes and must give back the exact serial number, so a script can match
    // the bridge by it.
    EXPECT_EQ(Text(bridges[0], "serial_number"), serial);
}

}  // namespace
