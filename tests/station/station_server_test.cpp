// touchflash-cli station and the line's server (a real PostgreSQL the test
// scripts start): the units go on while the server is away, every record
// arrives once it is back, and a station whose server is there ends with
// every record sent.
#include <chrono>
#include <string>
#include <vector>

#include "history/history_outbox.h"
#include "tests/cli/cli_fixture.h"
#include "tests/line/test_server.h"

namespace {

using namespace std::chrono_literals;

// Bridge N, its own state file, USB serial "TF-000<N+1>", controller 11 + N.
std::vector<std::string> BridgeLines(const VirtualController& controller, int bridge) {
    const std::string prefix = bridge == 0 ? "" : "bridge" + std::to_string(bridge) + ".";
    return {
        prefix + "state_file = state" + std::to_string(bridge) + ".txt",
        prefix + "bridge_serial = TF-000" + std::to_string(bridge + 1),
        prefix + "bridge_path = " + controller.WriteFile("hidraw" + std::to_string(bridge), {}),
        prefix + "restart_ms = 50",
        prefix + "idle_start_ms = 300",
        prefix + "start_mode = app",
        prefix + "app.app_version = 120",
        prefix + "app.serial_number = " + std::to_string(11 + bridge),
        prefix + "boot.serial_number = " + std::to_string(11 + bridge),
    };
}

class StationServer : public CliTest {
  protected:
    void SetUp() override { SKIP_WITHOUT_TEST_SERVER(); }
    std::vector<std::string> Env(const VirtualController& controller) const {
        return {controller.Environment(),
                "TOUCHFLASH_SERVER=", "TOUCHFLASH_CONF=" + folder.File("none.conf")};
    }
    std::string NextUnit(CliProcess& station) {
        std::string line;
        while (station.ReadLine(line, 20s)) {
            const std::vector<QJsonObject> objects = ParseJsonLines(line);
            if (!objects.empty() && Text(objects[0], "event") == "unit") {
                return Text(objects[0], "usb_serial") + " " + Text(objects[0], "outcome");
            }
        }
        return "none";
    }

    TempFolder folder;
    const std::string history = folder.File("history.sqlite");
};

// The server stopped after the first unit: the second is updated as fast,
// the station ends saying how many records wait; back, they all arrive.
TEST_F(StationServer, UnitsGoOnWhileTheServerIsAwayAndEveryRecordArrivesOnceItIsBack) {
    OwnCluster cluster;
    ASSERT_TRUE(cluster.Started());
    const VirtualController controller;
    controller.AddLines({"bridges = 2", "plug_file = plugs.txt"});
    controller.AddLines(BridgeLines(controller, 0));
    controller.AddLines(BridgeLines(controller, 1));
    controller.WritePlugs("bridge1.plugged = 0\n");
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 300));
    CliProcess station(CliLaunch{{"station", file, "--count", "2", "--json", "--lang", "en",
                                  "--history", history, "--server", cluster.Address()},
                                 Env(controller)});
    EXPECT_EQ(NextUnit(station), "TF-0001 passed");
    ASSERT_TRUE(cluster.Stop("immediate"));
    controller.WritePlugs("bridge1.plugged = 1\n");
    EXPECT_EQ(NextUnit(station), "TF-0002 passed");
    const CliRun run = station.Wait();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<QJsonObject> objects = ParseJsonLines(run.out);
    ASSERT_FALSE(objects.empty());
    const int pending = objects.back().value("server_pending").toInt(-1);
    EXPECT_GE(pending, 1) << run.out;
    EXPECT_TRUE(
        Contains(run.err, "Records pending for the line's server: " + std::to_string(pending)))
        << run.err;
    OutboxTally tally;
    ASSERT_TRUE(CountPending(history, tally).Ok());
    EXPECT_EQ(tally.pending, static_cast<uint64_t>(pending));

    ASSERT_TRUE(cluster.Start());
    const CliRun synced =
        Run(controller, {"history", "--sync", "--history", history, "--server", cluster.Address()},
            Env(controller));
    EXPECT_EQ(synced.exitCode, 0) << synced.err;
    EXPECT_EQ(QueryValue(cluster.Address(), "SELECT count(*) FROM updates"), "2");
    EXPECT_EQ(QueryValue(cluster.Address(),
                         "SELECT string_agg(before_serial || ' ' || outcome, ', '"
                         " ORDER BY before_serial) FROM updates"),
              "11 updated, 12 updated");
}

// With its server there, a station sends in the background and at its end:
// nothing is left pending.
TEST_F(StationServer, AStationWithItsServerEndsWithEveryRecordSent) {
    const TestDatabase database;
    const VirtualController controller;
    controller.AddLines({"bridges = 3"});
    for (int bridge = 0; bridge < 3; ++bridge) {
        controller.AddLines(BridgeLines(controller, bridge));
    }
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 300));
    std::vector<std::string> env = Env(controller);
    env[1] = "TOUCHFLASH_SERVER=" + database.Address();  // from the environment
    const CliRun run = RunCli(
        CliLaunch{{"station", file, "--count", "3", "--lang", "en", "--history", history}, env});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "Every record is sent to the line's server\n")) << run.out;
    EXPECT_FALSE(Contains(run.out + run.err, "touchflash-test")) << run.err;  // no password
    EXPECT_EQ(database.Value("SELECT count(*) FROM updates WHERE outcome = 'updated'"), "3");
    OutboxTally tally;
    ASSERT_TRUE(CountPending(history, tally).Ok());
    EXPECT_EQ(tally.pending, 0u);
    EXPECT_EQ(tally.sent, 3u);
}

}  // namespace
