// The command line and the line's server (a real PostgreSQL the test scripts
// start): an update sends its own record, or leaves it pending with a
// warning; history --sync and --pending; a wrong password; the readings,
// their formats and the summary from the server.
#include <filesystem>

#include "history/history_outbox.h"
#include "tests/cli/cli_fixture.h"
#include "tests/line/test_server.h"

namespace {

class CliLine : public CliTest {
  protected:
    void SetUp() override { SKIP_WITHOUT_TEST_SERVER(); }
    OutboxTally Outbox() const {
        OutboxTally tally;
        EXPECT_TRUE(CountPending(history, tally).Ok());
        return tally;
    }
    // The environment of a run that must not see the suite's own variables.
    std::vector<std::string> Env() const {
        return {"TOUCHFLASH_SERVER=", "TOUCHFLASH_CONF=" + folder.File("none.conf")};
    }

    TempFolder folder;
    const std::string history = folder.File("history.sqlite");
};

// With the server there, the update's record goes to it at once; with it
// away, the update still passes, says why the record is pending, and a
// later --sync sends it.
TEST_F(CliLine, AnUpdateSendsItsRecordOrLeavesItPendingWithAWarning) {
    const TestDatabase database;
    const VirtualController controller({"start_mode = app", "app.app_version = 120"});
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 100));
    const CliRun sent = Run(
        controller,
        {"update", file, "--json", "--history", history, "--server", database.Address()}, Env());
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
    const QJsonObject server = JsonResult(sent).value("server").toObject();
    EXPECT_TRUE(server.value("sent").toBool()) << sent.out;
    EXPECT_EQ(database.Value("SELECT outcome FROM updates"), "updated");
    EXPECT_EQ(Outbox().pending, 0u);

    // Nobody listens on port 1; the address comes from the environment.
    std::vector<std::string> env = Env();
    env[0] = "TOUCHFLASH_SERVER=postgresql://touchflash:secret-4711@127.0.0.1:1/touchflash";
    const CliRun away =
        Run(controller, {"update", file, "--allow-reinstall", "--lang", "en", "--history", history},
            env);
    EXPECT_EQ(away.exitCode, 0) << away.err;
    EXPECT_TRUE(Contains(away.err,
                         "The record is not sent to the line's server; it stays "
                         "pending: The line's server 127.0.0.1:1/touchflash is "
                         "unreachable or refused"))
        << away.err;
    EXPECT_FALSE(Contains(away.err + away.out, "secret-4711"));
    EXPECT_EQ(Outbox().pending, 1u);

    const CliRun synced = Run(
        controller,
        {"history", "--sync", "--lang", "en", "--history", history, "--server", database.Address()},
        Env());
    EXPECT_EQ(synced.exitCode, 0) << synced.err;
    EXPECT_TRUE(Contains(synced.out + synced.err, "Sent 1 records; 0 pending")) << synced.err;
    EXPECT_EQ(database.Value("SELECT count(*) FROM updates"), "2");
}

// A wrong password: a clear text without it, the code of its own, and the
// records kept pending (listed by --pending).
TEST_F(CliLine, AWrongPasswordIsSaidPlainlyAndTheRecordsStayPending) {
    const VirtualController controller({"start_mode = app", "app.app_version = 120"});
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 100));
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(
            Run(controller, {"update", file, "--allow-reinstall", "--history", history}, Env())
                .exitCode,
            0);
    }
    std::string wrong = TestServerAddress();
    const std::size_t at = wrong.find('@');
    wrong = wrong.substr(0, wrong.rfind(':', at) + 1) + "wrong-4711" + wrong.substr(at);
    for (const char* language : {"en", "ru"}) {
        SCOPED_TRACE(language);
        const CliRun refused =
            Run(controller,
                {"history", "--sync", "--lang", language, "--history", history, "--server", wrong},
                Env());
        EXPECT_EQ(refused.exitCode, 13) << refused.err;
        EXPECT_TRUE(Contains(refused.err, std::string(language) == "en"
                                              ? "is unreachable or refused"
                                              : "недоступен или отказал"))
            << refused.err;
        EXPECT_TRUE(Contains(refused.err, "password")) << refused.err;
        EXPECT_FALSE(Contains(refused.err + refused.out, "wrong-4711")) << refused.err;
    }
    EXPECT_EQ(Outbox().pending, 2u);
    const CliRun listed =
        Run(controller, {"history", "--pending", "--csv", "--history", history}, Env());
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 3) << listed.out;
}

// history --server: the filters, the formats and the summary from the
// server's tables, for all stations or one.
TEST_F(CliLine, TheHistoryOfTheLineAnswersFromTheServer) {
    const TestDatabase database;
    const VirtualController controller({"start_mode = app", "app.app_version = 120"});
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 100));
    ASSERT_EQ(Run(controller,
                  {"update", file, "--history", history, "--server", database.Address()}, Env())
                  .exitCode,
              0);
    // Another station's record, sent by the SQL a line's tool might use.
    ASSERT_EQ(database.Value(
                  "INSERT INTO updates (started, ended, duration_ms, host, user_name,"
                  " program_version, bridge_path, bridge_serial, before_name, before_serial,"
                  " before_app_version, before_boot_version, before_application, file_name,"
                  " file_path, file_size, file_sha256, file_version, product_code, type_code,"
                  " bytes_written, forgiven_writes, result_code, result_text, shown_text, kind,"
                  " uuid, exit_code, outcome, signature_verdict, signature_key_id, station,"
                  " bay_label, bay_port, attempt) SELECT '2026-01-01T00:00:00.000Z', ended,"
                  " duration_ms, 'pc-2', user_name, program_version, bridge_path, bridge_serial,"
                  " before_name, 4711, before_app_version, before_boot_version,"
                  " before_application, file_name, file_path, file_size, file_sha256,"
                  " file_version, product_code, type_code, 0, '', 4, 'Timeout', 'x', 0,"
                  " 'b4d5e6f7-0000-4000-8000-000000000001', 1, 'link-failure', '', '',"
                  " 'station-2', 'bay 1', '1-1', 2 FROM updates"),
              "");
    const struct {
        std::vector<std::string> filter;
        int records;
    } cases[] = {
        {{}, 2},
        {{"--station", "station-2"}, 1},
        {{"--serial", "4711"}, 1},
        {{"--outcome", "updated"}, 1},
        {{"--host", "pc-2"}, 1},
        {{"--since", "2026-06-01"}, 1},
        {{"--limit", "1"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter.empty() ? "all" : c.filter[0]);
        std::vector<std::string> args = {"history", "--json", "--server", database.Address()};
        args.insert(args.end(), c.filter.begin(), c.filter.end());
        const CliRun run = Run(controller, args, Env());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(Events(ParseJsonLines(run.out), "record").size(),
                  static_cast<std::size_t>(c.records));
    }
    const CliRun one =
        Run(controller,
            {"history", "--json", "--server", database.Address(), "--station", "station-2"}, Env());
    const std::vector<QJsonObject> records = Events(ParseJsonLines(one.out), "record");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Text(records[0], "station"), "station-2");
    EXPECT_EQ(Text(records[0].value("bay").toObject(), "label"), "bay 1");
    EXPECT_EQ(records[0].value("attempt").toInt(), 2);
    EXPECT_EQ(Text(records[0], "outcome"), "link-failure");

    const CliRun csv = Run(controller, {"history", "--csv", "--server", database.Address()}, Env());
    EXPECT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_TRUE(csv.out.starts_with("started,ended,")) << csv.out;
    EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 3) << csv.out;

    const CliRun stats = Run(
        controller, {"history", "--stats", "--lang", "en", "--server", database.Address()}, Env());
    EXPECT_EQ(stats.exitCode, 0) << stats.err;
    EXPECT_TRUE(Contains(stats.out, "Units: 2 (records: 2)")) << stats.out;
    EXPECT_TRUE(Contains(stats.out, "       1  Timeout")) << stats.out;
    EXPECT_TRUE(Contains(stats.out, "       1  pc-2")) << stats.out;

    // The local outbox is no reading of the server's.
    const CliRun both =
        Run(controller, {"history", "--pending", "--server", database.Address()}, Env());
    EXPECT_EQ(both.exitCode, 2) << both.err;
}

}  // namespace
