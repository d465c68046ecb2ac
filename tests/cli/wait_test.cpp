// --wait: the command waits for its controller to be plugged in and to
// answer, by the same rules of choice, until Ctrl+C or the seconds given.
#include <signal.h>

#include "tests/cli/cli_fixture.h"

namespace {

using namespace std::chrono_literals;

const char* const kWaiting = "Waiting for the controller... (Ctrl+C ends the wait)";

TEST_F(CliTest, WaitActsOnTheControllerPluggedInMeanwhile) {
    struct Case {
        const char* name;
        std::vector<std::string> config;
        std::vector<std::string> args;
        std::string serial;  // the controller acted on
    };
    const Case cases[] = {
        {"the one bridge", {"plug_in_ms = 1500"}, {"info", "--wait=20"}, "1"},
        {"the controller named",
         {"bridges = 2", "bridge1.plug_in_ms = 1500", "bridge1.boot.serial_number = 77"},
         {"info", "--wait", "--serial", "77"},
         "77"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VirtualController controller(c.config);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--json", "--lang", "en"});
        const CliRun run = Run(controller, args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::vector<QJsonObject> objects = ParseJsonLines(run.out);
        ASSERT_FALSE(Events(objects, "status").empty()) << run.out;
        EXPECT_EQ(Text(Events(objects, "status").front(), "text"), kWaiting);
        const std::vector<QJsonObject> devices = Events(objects, "device");
        ASSERT_EQ(devices.size(), 1u) << run.out;
        EXPECT_EQ(std::to_string(devices[0].value("serial_number").toInt()), c.serial);
    }
    // A reset waits the same way, and says so as text on standard error.
    const VirtualController later({"plug_in_ms = 1000"});
    const CliRun reset = Run(later, {"reset", "--wait=20", "--lang", "en"});
    EXPECT_EQ(reset.exitCode, 0) << reset.err;
    EXPECT_EQ(reset.out, "The device has been reset\n");
    EXPECT_EQ(reset.err, std::string(kWaiting) + "\n");
}

TEST_F(CliTest, WaitEndsOnCtrlCOrWhenItsTimeRunsOut) {
    const VirtualController none({"bridges = 0"});
    CliProcess waiting(
        CliLaunch{{"update", "--wait", "fw.LDR", "--json", "--lang", "en"}, {none.Environment()}});
    std::string line;
    ASSERT_TRUE(waiting.ReadLine(line, 10s));
    EXPECT_TRUE(Contains(line, kWaiting)) << line;
    waiting.Signal(SIGINT);
    const CliRun interrupted = waiting.Wait();
    EXPECT_EQ(interrupted.exitCode, 130);
    EXPECT_EQ(Text(JsonResult(interrupted), "text"), "The wait for the controller was interrupted");

    const CliRun elapsed = Run(none, {"info", "--wait=1", "--lang", "en"});
    EXPECT_EQ(elapsed.exitCode, 8);
    EXPECT_EQ(elapsed.err, std::string(kWaiting) +
                               "\nNo controller came within 1 s\nError reading the device "
                               "configuration\nController is disconnected\n");
    // What was last seen stands under it: here, no bridge with the name (by
    // the Linux stand-in's path sim:0, which the Windows program never sees).
    if (AgainstWindowsProgram()) {
        return;
    }
    const VirtualController other({"bridge_serial = TF-0001"});
    const CliRun named = Run(other, {"reset", "--wait=1", "--device", "TF-0002", "--lang", "en"});
    EXPECT_EQ(named.exitCode, 8);
    EXPECT_TRUE(Contains(named.err,
                         "No controller came within 1 s\nNo bridge matches --device \"TF-0002\"\n"
                         "Plugged in:\n  sim:0  USB serial number \"TF-0001\"\n"))
        << named.err;
}

// Waiting does not make a choice among several: they are refused at once.
TEST_F(CliTest, WaitRefusesSeveralControllersAtOnce) {
    const VirtualController controller({"bridges = 2"});
    const CliRun run = Run(controller, {"info", "--wait=30", "--lang", "en"});
    EXPECT_EQ(run.exitCode, 10) << run.err;
    EXPECT_TRUE(Contains(run.err, "Several controllers are plugged in")) << run.err;
}

}  // namespace
