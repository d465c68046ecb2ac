// The update history: records kept whole, the readings' filters, several
// processes writing at once, and where the file is.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "history/history_date.h"
#include "history/history_location.h"
#include "history/history_store.h"
#include "tests/settings/temp_folder.h"

namespace {

UpdateRecord SampleRecord(uint32_t serial, const std::string& started) {
    UpdateRecord r;
    r.started = started;
    r.ended = started;
    r.durationMs = 2345;
    r.host = "station-1";
    r.user = "line";
    r.programVersion = "1.02";
    r.bridge = {"/dev/hidraw3", "TF-0001"};
    r.before = {"QOR-ZUMEK-APPL", serial, 120, 100, true};
    r.after = ControllerSnapshot{"QOR-ZUMEK-APPL", serial, 124, 100, true};
    r.fileName = "fw, \"new\".LDR";
    r.filePath = "/srv/fw/fw, \"new\".LDR";
    r.fileSize = 8192;
    r.fileSha256 = std::string(64, 'a');
    r.fileVersion = 124;
    r.productCode = 1;
    r.typeCode = 2;
    r.bytesWritten = 8214;
    r.forgivenWrites = {{0, LinkResult::kTimeout}};
    r.result = LinkResult::kOk;
    r.resultText = "No errors";
    r.shownText = "Устройство обновлено до версии 1.24";
    return r;
}

class History : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(store.Open(path).Ok()); }
    std::vector<UpdateRecord> Read(const HistoryQuery& query) {
        std::vector<UpdateRecord> records;
        EXPECT_TRUE(store.Read(query, records).Ok());
        return records;
    }

    TempFolder folder;
    const std::string path = folder.File("state/touchflash/history.sqlite");
    HistoryStore store;
};

TEST_F(History, RecordComesBackWhole) {
    UpdateRecord written = SampleRecord(4711, "2026-12-16T10:00:00.000Z");
    ASSERT_TRUE(store.Append(written).Ok());
    written.after.reset();  // unseen after the update
    written.forgivenWrites = {{0, LinkResult::kTimeout}, {64, LinkResult::kCommError}};
    written.result = LinkResult::kNotStarted;
    ASSERT_TRUE(store.Append(written).Ok());

    const std::vector<UpdateRecord> records = Read({});
    ASSERT_EQ(records.size(), 2u);
    const UpdateRecord& unseen = records[0];  // newest first
    EXPECT_FALSE(unseen.after.has_value());
    ASSERT_EQ(unseen.forgivenWrites.size(), 2u);
    EXPECT_EQ(unseen.forgivenWrites[1].offset, 64);
    EXPECT_EQ(unseen.forgivenWrites[1].failure, LinkResult::kCommError);
    EXPECT_EQ(unseen.result, LinkResult::kNotStarted);

    const UpdateRecord& r = records[1];
    const UpdateRecord expected = SampleRecord(4711, "2026-12-16T10:00:00.000Z");
    EXPECT_EQ(r.started, expected.started);
    EXPECT_EQ(r.durationMs, expected.durationMs);
    EXPECT_EQ(r.host, expected.host);
    EXPECT_EQ(r.user, expected.user);
    EXPECT_EQ(r.bridge.path, expected.bridge.path);
    EXPECT_EQ(r.bridge.serialNumber, expected.bridge.serialNumber);
    EXPECT_EQ(r.before.serialNumber, 4711u);
    EXPECT_EQ(r.before.appVersion, 120);
    EXPECT_TRUE(r.before.application);
    ASSERT_TRUE(r.after.has_value());
    EXPECT_EQ(r.after->appVersion, 124);
    EXPECT_EQ(r.fileName, expected.fileName);
    EXPECT_EQ(r.filePath, expected.filePath);
    EXPECT_EQ(r.fileSize, expected.fileSize);
    EXPECT_EQ(r.fileSha256, expected.fileSha256);
    EXPECT_EQ(r.fileVersion, 124);
    EXPECT_EQ(r.productCode, 1);
    EXPECT_EQ(r.typeCode, 2);
    EXPECT_EQ(r.bytesWritten, 8214u);
    ASSERT_EQ(r.forgivenWrites.size(), 1u);
    EXPECT_EQ(r.forgivenWrites[0].offset, 0);
    EXPECT_EQ(r.result, LinkResult::kOk);
    EXPECT_EQ(r.resultText, expected.resultText);
    EXPECT_EQ(r.shownText, expected.shownText);
}

TEST_F(History, FiltersBySerialSinceAndLimitNewestFirst) {
    const struct {
        uint32_t serial;
        const char* started;
    } rows[] = {
        {1, "2026-12-14T08:00:00.000Z"}, {2, "2026-12-15T08:00:00.000Z"},
        {1, "2026-12-15T23:59:59.999Z"}, {1, "2026-12-16T00:00:00.000Z"},
        {3, "2026-12-16T12:30:00.000Z"},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(store.Append(SampleRecord(row.serial, row.started)).Ok());
    }
    const auto starts = [](const std::vector<UpdateRecord>& records) {
        std::vector<std::string> out;
        for (const UpdateRecord& r : records) {
            out.push_back(r.started.substr(0, 13));
        }
        return out;
    };
    using Starts = std::vector<std::string>;
    EXPECT_EQ(starts(Read({1, "", std::nullopt})),
              (Starts{"2026-12-16T00", "2026-12-15T23", "2026-12-14T08"}));
    EXPECT_EQ(starts(Read({std::nullopt, "2026-12-16", std::nullopt})),
              (Starts{"2026-12-16T12", "2026-12-16T00"}));
    EXPECT_EQ(starts(Read({1, "2026-12-15T12:00:00", 1})), (Starts{"2026-12-16T00"}));
    EXPECT_EQ(starts(Read({std::nullopt, "", 2})), (Starts{"2026-12-16T12", "2026-12-16T00"}));
    EXPECT_TRUE(Read({99, "", std::nullopt}).empty());
}

// A file written by a program before records had a kind: it opens, its
// records read as the updates they are, the kinds added since are kept, and
// an older program's own writes still go in.
TEST(HistoryFile, AFileOfTheFirstSchemaKeepsWorking) {
    TempFolder folder;
    const std::string path = folder.File("history.sqlite");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::string firstSchema =
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE updates (id INTEGER PRIMARY KEY,"
        " started TEXT NOT NULL, ended TEXT NOT NULL, duration_ms INTEGER NOT NULL,"
        " host TEXT NOT NULL, user TEXT NOT NULL, program_version TEXT NOT NULL,"
        " bridge_path TEXT NOT NULL, bridge_serial TEXT NOT NULL,"
        " before_name TEXT NOT NULL, before_serial INTEGER NOT NULL,"
        " before_app_version INTEGER NOT NULL, before_boot_version INTEGER NOT NULL,"
        " before_application INTEGER NOT NULL,"
        " after_name TEXT, after_serial INTEGER, after_app_version INTEGER,"
        " after_boot_version INTEGER, after_application INTEGER,"
        " file_name TEXT NOT NULL, file_path TEXT NOT NULL, file_size INTEGER NOT NULL,"
        " file_sha256 TEXT NOT NULL, file_version INTEGER NOT NULL,"
        " product_code INTEGER NOT NULL, type_code INTEGER NOT NULL,"
        " bytes_written INTEGER NOT NULL, forgiven_writes TEXT NOT NULL,"
        " result_code INTEGER NOT NULL, result_text TEXT NOT NULL, shown_text TEXT NOT NULL);"
        "PRAGMA user_version=1;";
    // One record as the first schema's program inserts it, naming its columns.
    const std::string insert =
        "INSERT INTO updates (started, ended, duration_ms, host, user, program_version,"
        " bridge_path, bridge_serial, before_name, before_serial, before_app_version,"
        " before_boot_version, before_application, file_name, file_path, file_size, file_sha256,"
        " file_version, product_code, type_code, bytes_written, forgiven_writes, result_code,"
        " result_text, shown_text) VALUES ('2026-12-01T10:00:00.000Z', '2026-12-01T10:00:07.000Z',"
        " 7000, 'h', 'u', '1.01', '/dev/hidraw0', 'TF-1', 'QOR-ZUMEK-APPL', 7, 120, 100, 1,"
        " 'fw.LDR', '/fw.LDR', 8192, 'aa', 124, 1, 2, 8214, '', 7, 'x', 'y');";
    ASSERT_EQ(sqlite3_exec(db, (firstSchema + insert).c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);

    HistoryStore store;
    ASSERT_TRUE(store.Open(path).Ok());
    UpdateRecord skipped = SampleRecord(8, "2026-12-02T10:00:00.000Z");
    skipped.kind = RecordKind::kSkipped;
    ASSERT_TRUE(store.Append(skipped).Ok());
    // The first schema's program again, which knows no kind.
    ASSERT_EQ(sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    std::vector<UpdateRecord> records;
    ASSERT_TRUE(store.Read({}, records).Ok());
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].kind, RecordKind::kUpdate);
    EXPECT_EQ(records[1].kind, RecordKind::kSkipped);
    EXPECT_EQ(OutcomeWord(records[1]), std::string("skipped"));
    EXPECT_EQ(records[2].kind, RecordKind::kUpdate);
    EXPECT_EQ(records[2].result, LinkResult::kNotStarted);
    EXPECT_EQ(OutcomeWord(records[2]), std::string("not-confirmed"));
    EXPECT_EQ(records[2].before.serialNumber, 7u);
    // Opened again, the upgraded file is taken as it is.
    HistoryStore again;
    ASSERT_TRUE(again.Open(path).Ok());
    ASSERT_TRUE(again.Read({}, records).Ok());
    EXPECT_EQ(records.size(), 3u);
}

// Four programs write at once, each a record after the other as fast as it
// can: none is lost, none comes twice.
TEST_F(History, FourProcessesWritingAtOnceLoseNothing) {
    constexpr int kProcesses = 4;
    constexpr int kEach = 40;
    store = HistoryStore();  // the children open their own
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = fork();
        ASSERT_NE(pid, -1);
        if (pid == 0) {
            int failures = 0;
            for (int i = 0; i < kEach; ++i) {
                const UpdateRecord r =
                    SampleRecord(static_cast<uint32_t>(p * 1000 + i), "2026-12-16T10:00:00.000Z");
                failures += AppendToHistory(path, r).Ok() ? 0 : 1;
            }
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
    }
    ASSERT_TRUE(store.Open(path).Ok());
    std::set<uint32_t> serials;
    for (const UpdateRecord& r : Read({})) {
        serials.insert(r.before.serialNumber);
    }
    EXPECT_EQ(serials.size(), static_cast<std::size_t>(kProcesses * kEach));
    EXPECT_EQ(Read({}).size(), static_cast<std::size_t>(kProcesses * kEach));
}

// Programs that start together on a history that does not exist yet (a
// station's first units): each makes or finds the tables, and every record
// is kept. Several rounds, each on a new file, each started at one signal.
TEST(HistoryFile, ProgramsCreatingTheHistoryTogetherLoseNothing) {
    constexpr int kProcesses = 4;
    constexpr int kRounds = 8;
    TempFolder folder;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const std::string path = folder.File("round-" + std::to_string(round) + "/history.sqlite");
        std::array<int, 2> start{};
        ASSERT_EQ(pipe(start.data()), 0);
        std::vector<pid_t> children;
        for (int p = 0; p < kProcesses; ++p) {
            const pid_t pid = fork();
            ASSERT_NE(pid, -1);
            if (pid == 0) {
                close(start[1]);
                char go = 0;
                // Every child waits here until the parent closes its end.
                [[maybe_unused]] const ssize_t read = ::read(start[0], &go, 1);
                const UpdateRecord r =
                    SampleRecord(static_cast<uint32_t>(p), "2026-12-16T10:00:00.000Z");
                _exit(AppendToHistory(path, r).Ok() ? 0 : 1);
            }
            children.push_back(pid);
        }
        close(start[0]);
        close(start[1]);
        for (const pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
        }
        HistoryStore store;
        ASSERT_TRUE(store.Open(path).Ok());
        std::vector<UpdateRecord> records;
        ASSERT_TRUE(store.Read({}, records).Ok());
        EXPECT_EQ(records.size(), static_cast<std::size_t>(kProcesses));
    }
}

// A folder that cannot be made (a file stands in its place, which stops root
// too): an error that names the place.
TEST(HistoryFile, PlaceThatCannotBeMadeIsAnErrorThatNamesIt) {
    TempFolder folder;
    WriteBytes(folder.File("state"), "a file, not a folder");
    const HistoryResult r =
        AppendToHistory(folder.File("state/history.sqlite"), SampleRecord(1, "2026"));
    EXPECT_FALSE(r.Ok());
    EXPECT_NE(r.error.find(folder.File("state")), std::string::npos) << r.error;
}

TEST(HistoryFile, PlaceFollowsOptionEnvironmentAndStateHome) {
    const struct {
        std::string named;
        const char* environment;
        const char* stateHome;
        const char* home;
        std::string expected;
    } cases[] = {
        {"/tmp/h.sqlite", "/e.sqlite", "/state", "/home/u", "/tmp/h.sqlite"},
        {"", "/e.sqlite", "/state", "/home/u", "/e.sqlite"},
        {"", "", "/state", "/home/u", "/state/touchflash/history.sqlite"},
        {"", nullptr, "relative", "/home/u", "/home/u/.local/state/touchflash/history.sqlite"},
        {"", nullptr, nullptr, "/home/u", "/home/u/.local/state/touchflash/history.sqlite"},
        {"", nullptr, nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HistoryPath(c.named, c.environment, c.stateHome, c.home), c.expected)
            << c.expected;
    }
}

TEST(HistoryDate, AcceptsDatesAndTimesRefusesTheRest) {
    const struct {
        const char* text;
        std::optional<std::string> normal;
    } cases[] = {
        {"2026-12-16", "2026-12-16"},
        {"2026-12-16T08:30", "2026-12-16T08:30"},
        {"2026-12-16 08:30:59", "2026-12-16T08:30:59"},
        {"2026-12-16T08:30:59Z", "2026-12-16T08:30:59"},
        {"2026-13-01", std::nullopt},
        {"2026-12-32", std::nullopt},
        {"2026-12-16T24:00", std::nullopt},
        {"2026/12/16", std::nullopt},
        {"16.12.2026", std::nullopt},
        {"2026-12-1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NormaliseHistoryDate(c.text), c.normal) << c.text;
    }
}

}  // namespace
