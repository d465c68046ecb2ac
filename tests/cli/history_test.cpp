// The update's record from the command line: the controller before writing
// and the whole record in --json, the record in the history, a history that
// cannot be written, and the history command's filters and formats.
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <filesystem>

#include "history/history_store.h"
#include "tests/cli/cli_fixture.h"

namespace {

// Hashes the bytes read back from disk, so a record's digest is compared with the file the command
// was given. A failed open is recorded as a test failure but does not stop the helper, which
// returns a digest all the same.
std::string Sha256Of(const std::string& path) {
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

class CliHistory : public CliTest {
  protected:
    TempFolder folder;
    // Built from `folder`, so it must stay declared after it: members are initialised in the order
    // of declaration. Each test gets a new fixture, and with it a history of its own.
    const std::string history = folder.File("history.sqlite");
};

TEST_F(CliHistory, UpdateCarriesTheControllerAndItsRecordAndKeepsIt) {
    SKIP_AGAINST_WINDOWS_PROGRAM("the record names the file by its Windows path (Z:\\...)");
    const VirtualController controller({"start_mode = app", "app.app_version = 120"});
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 100));
    const CliRun run =
        Run(controller, {"update", file, "--json", "--lang", "ru", "--history", history});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<QJsonObject> objects = ParseJsonLines(run.out);

    // The controller as read before writing, ahead of the first progress.
    const std::vector<QJsonObject> devices = Events(objects, "device");
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(Text(devices[0], "mode"), "application");
    EXPECT_EQ(Text(devices[0], "app_version"), "1.20");
    EXPECT_EQ(devices[0].value("serial_number").toInt(), 1);

    const QJsonObject record = JsonResult(run).value("record").toObject();
    ASSERT_FALSE(record.isEmpty()) << run.out;
    EXPECT_EQ(Text(record.value("before").toObject(), "app_version"), "1.20");
    EXPECT_EQ(Text(record.value("after").toObject(), "app_version"), "1.30");
    EXPECT_EQ(Text(record.value("after").toObject(), "mode"), "application");
    const QJsonObject fileJson = record.value("file").toObject();
    EXPECT_EQ(Text(fileJson, "sha256"), Sha256Of(file));
    EXPECT_EQ(Text(fileJson, "path"), file);
    EXPECT_EQ(Text(fileJson, "version"), "1.30");
    EXPECT_EQ(record.value("bytes_written").toInt(), 100 + 32);  // the data, the CRC's block
    EXPECT_EQ(Text(record, "outcome"), "updated");
    EXPECT_EQ(record.value("result_code").toInt(), 0);
    EXPECT_EQ(Text(record, "result_text"), "No errors");
    EXPECT_EQ(Text(record, "shown_text"), "Устройство обновлено до версии 1.30");
    EXPECT_TRUE(JsonResult(run).value("history_warning").isUndefined());

    // The same record in the history.
    HistoryStore store;
    ASSERT_TRUE(store.Open(history).Ok());
    std::vector<UpdateRecord> kept;
    ASSERT_TRUE(store.Read({}, kept).Ok());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].fileSha256, Sha256Of(file));
    EXPECT_EQ(kept[0].started, Text(record, "started"));
    EXPECT_EQ(kept[0].after->appVersion, 130);
}

TEST_F(CliHistory, UnwritableHistoryWarnsAndLeavesTheOutcome) {
    const VirtualController controller;
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 40));
    // An ordinary file takes the name "state", so "state/history.sqlite" can be neither created
    // nor opened. Unlike a folder without write permission, this also holds when the tests run as
    // root.
    WriteBytes(folder.File("state"), "a file where the folder should be");
    const std::string blocked = folder.File("state/history.sqlite");
    for (const bool json : {false, true}) {
        // Both passes use one controller, which is kept between runs, so the second may find
        // version 1.30 already there. Without --yes an update to the same version ends with code
        // 5, as the refused update below shows.
        std::vector<std::string> args = {"update", file,        "--yes", "--lang",
                                         "en",     "--history", blocked};
        if (json) {
            args.push_back("--json");
        }
        const CliRun run = Run(controller, args);
        // The exit code speaks for the update alone: the firmware was written, so a lost record
        // still gives 0.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(Contains(run.err, "The update is not recorded in the history: ")) << run.err;
        if (json) {
            const QJsonObject result = JsonResult(run);
            EXPECT_TRUE(Text(result, "history_warning")
                            .starts_with("The update is not recorded in the history: "));
            // The caller still receives the whole record here, although it could not be stored.
            EXPECT_FALSE(result.value("record").toObject().isEmpty());
        }
    }
}

// A refused update (the same version, not confirmed) writes nothing.
TEST_F(CliHistory, RefusedUpdateWritesNoRecord) {
    // 130 is also the version in the file, and the run below passes no --yes, so the update stops
    // at its question with code 5.
    const VirtualController controller({"start_mode = app", "app.app_version = 130"});
    const std::string file = controller.WriteFile("fw.LDR", FirmwareFile(130, 40));
    const CliRun run = Run(controller, {"update", file, "--json", "--history", history});
    EXPECT_EQ(run.exitCode, 5) << run.err;
    EXPECT_TRUE(JsonResult(run).value("record").isUndefined());
    // Stricter than finding no rows: a refused update must not even create the database.
    EXPECT_FALSE(std::filesystem::exists(history));
}

UpdateRecord StoredRecord(uint32_t serial, const std::string& started, LinkResult result) {
    UpdateRecord r;
    r.started = started;
    r.ended = started;
    r.before = {"QOR-ZUMEK-APPL", serial, 120, 100, true};
    if (result != LinkResult::kTimeout) {
        r.after = ControllerSnapshot{"QOR-ZUMEK-APPL", serial, 124, 100, true};
    }
    r.fileName = "fw,1.24.LDR";
    r.fileVersion = 124;
    r.result = result;
    r.code = CodeOfUpdateResult(result);
    return r;
}

TEST_F(CliHistory, HistoryFiltersAndFormats) {
    {
        HistoryStore store;
        ASSERT_TRUE(store.Open(history).Ok());
        for (const UpdateRecord& r :
             {StoredRecord(7, "2026-12-14T08:00:00.000Z", LinkResult::kOk),
              StoredRecord(8, "2026-12-15T09:00:00.000Z", LinkResult::kOk),
              StoredRecord(7, "2026-12-16T10:00:00.000Z", LinkResult::kTimeout),
              StoredRecord(7, "2026-12-16T11:00:00.000Z", LinkResult::kNotStarted)}) {
            ASSERT_TRUE(store.Append(r).Ok());
        }
    }
    const VirtualController controller;
    const auto history_ = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"history", "--history", history, "--lang", "en"});
        return Run(controller, args);
    };

    const CliRun text = history_({"--serial", "7", "--since", "2026-12-15"});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out, Lines({"2026-12-16T11:00:00.000Z           7  1.20 → 1.24  fw,1.24.LDR  "
                               "not confirmed",
                               "2026-12-16T10:00:00.000Z           7  1.20 → -  fw,1.24.LDR  "
                               "link failure",
                               "Records: 2"}));

    const CliRun csv = history_({"--csv", "--limit", "2"});
    EXPECT_EQ(csv.exitCode, 0) << csv.err;
    const std::vector<std::string> rows = [&] {
        std::vector<std::string> lines;
        std::istringstream in(csv.out);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].starts_with("started,ended,")) << rows[0];
    EXPECT_TRUE(rows[1].starts_with("2026-12-16T11:00:00.000Z,")) << rows[1];
    EXPECT_TRUE(Contains(rows[1], ",\"fw,1.24.LDR\",")) << rows[1];
    EXPECT_TRUE(Contains(rows[1], ",not-confirmed,9,")) << rows[1];

    const CliRun json = history_({"--json", "--serial", "8"});
    const std::vector<QJsonObject> records = Events(ParseJsonLines(json.out), "record");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].value("before").toObject().value("serial_number").toInt(), 8);
    EXPECT_EQ(JsonResult(json).value("code").toInt(), 0);

    const CliRun failed = history_({"--outcome", "link-failure"});
    EXPECT_EQ(failed.exitCode, 0) << failed.err;
    EXPECT_TRUE(Contains(failed.out, "Records: 1")) << failed.out;

    // The summary: two controllers, 7 passing first and failing last, 8 passing.
    const CliRun stats = history_({"--stats"});
    EXPECT_EQ(stats.exitCode, 0) << stats.err;
    EXPECT_TRUE(Contains(stats.out, "Units: 2 (records: 4)\n")) << stats.out;
    EXPECT_TRUE(Contains(stats.out, "First-pass yield: 100.0 %; final yield: 50.0 %\n"))
        << stats.out;
    const CliRun statsJson = history_({"--stats", "--json"});
    const std::vector<QJsonObject> summary = Events(ParseJsonLines(statsJson.out), "stats");
    ASSERT_EQ(summary.size(), 1u) << statsJson.out;
    EXPECT_EQ(summary[0].value("units").toInt(), 2);
    EXPECT_DOUBLE_EQ(summary[0].value("final_yield").toDouble(), 0.5);
    EXPECT_EQ(summary[0].value("failures_by_reason").toArray().size(), 2);

    for (const std::vector<std::string>& wrong :
         std::vector<std::vector<std::string>>{{"--since", "16.12.2026"},
                                               {"--serial", "x7"},
                                               {"--limit", "0"},
                                               {"--outcome", "fine"},
                                               {"--sha256", "abc"},
                                               {"--stats", "--csv"},
                                               {"--csv", "--json"}}) {
        EXPECT_EQ(history_(wrong).exitCode, 2) << wrong[0];
    }
    EXPECT_EQ(Run(controller, {"info", "--csv"}).exitCode, 2);
}

}  // namespace
