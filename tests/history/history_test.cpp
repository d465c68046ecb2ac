// The update history: records kept whole, the readings' filters, several
// processes writing at once, and where the file is.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/account_home.h"
#include "history/history_date.h"
#include "history/history_location.h"
#include "history/history_outbox.h"
#include "history/history_stats.h"
#include "history/history_store.h"
#include "tests/settings/temp_folder.h"

namespace {

// Builds a successful update from 1.20 to 1.24 for one controller: the serial goes into both
// snapshots, and the end time is the start time although the duration says 2345 ms, so the
// duration is stored and not worked out from the two. Kind, code, UUID, station and attempt are
// left at their defaults; a test that depends on them sets them itself.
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
    // The comma and the quotes are part of the value: name and path have to come back from the
    // database exactly like this.
    r.fileName = "fw, \"new\".LDR";
    r.filePath = "/srv/fw/fw, \"new\".LDR";
    r.fileSize = 8192;
    // A SHA-256 digest written in hexadecimal has 64 characters; the filter test swaps the letter
    // to tell two files apart.
    r.fileSha256 = std::string(64, 'a');
    r.fileVersion = 124;
    r.productCode = 1;
    r.typeCode = 2;
    // Differs from the file size of 8192, so the two numbers cannot change places in storage
    // without a test noticing.
    r.bytesWritten = 8214;
    r.forgivenWrites = {{0, LinkResult::kTimeout}};
    r.result = LinkResult::kOk;
    r.resultText = "No errors";
    // Text outside ASCII, which has to survive the way through the database unchanged.
    r.shownText = "Устройство обновлено до версии 1.24";
    return r;
}

// Gives each test its own new history in its own folder. The order of the members matters: path is
// made from folder, so folder comes first, and destruction runs backwards, so the store is gone
// before the folder is.
class History : public testing::Test {
  protected:
    // The folders state/touchflash do not exist yet, so Open has to make them as well as the
    // tables. A fatal failure here keeps the test body from running on a store that is not open.
    void SetUp() override { ASSERT_TRUE(store.Open(path).Ok()); }
    // Uses EXPECT and not ASSERT, because ASSERT returns without a value and so cannot stand in a
    // function that returns one. After a failed read the caller gets whatever the vector holds,
    // and the test is already marked as failed.
    std::vector<UpdateRecord> Read(const HistoryQuery& query) {
        std::vector<UpdateRecord> records;
        EXPECT_TRUE(store.Read(query, records).Ok());
        return records;
    }

    TempFolder folder;
    const std::string path = folder.File("state/touchflash/history.sqlite");
    HistoryStore store;
};

// Appends a full record and then a changed copy of it, and reads both back: the second shows that
// a missing snapshot and a list of two writes survive, the first that the plain fields do.
TEST_F(History, RecordComesBackWhole) {
    UpdateRecord written = SampleRecord(4711, "2026-12-16T10:00:00.000Z");
    ASSERT_TRUE(store.Append(written).Ok());
    written.after.reset();  // unseen after the update
    written.forgivenWrites = {{0, LinkResult::kTimeout}, {64, LinkResult::kCommError}};
    written.result = LinkResult::kNotStarted;
    // Both records have the same start time, so the order checked below comes from the order in
    // which they were appended.
    ASSERT_TRUE(store.Append(written).Ok());

    const std::vector<UpdateRecord> records = Read({});
    ASSERT_EQ(records.size(), 2u);
    const UpdateRecord& unseen = records[0];  // newest first
    EXPECT_FALSE(unseen.after.has_value());
    ASSERT_EQ(unseen.forgivenWrites.size(), 2u);
    // The list keeps its order and pairs each offset with its own failure: 64 still belongs to
    // kCommError, not to the timeout at 0.
    EXPECT_EQ(unseen.forgivenWrites[1].offset, 64);
    EXPECT_EQ(unseen.forgivenWrites[1].failure, LinkResult::kCommError);
    EXPECT_EQ(unseen.result, LinkResult::kNotStarted);

    const UpdateRecord& r = records[1];
    // Built afresh, because written was changed after the first append and no longer describes
    // this record.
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

// Each query is checked by the start times it returns, so one comparison covers both which rows
// were chosen and their order. Two rows lie one millisecond apart around midnight to pin the edge
// of the date filter.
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
    // Cuts each start to date and hour, such as 2026-12-16T00; the five rows all differ in these
    // 13 characters.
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
    // A date alone means from its midnight on, that moment included: 2026-12-16T00:00:00.000Z is
    // in, 2026-12-15T23:59:59.999Z is out.
    EXPECT_EQ(starts(Read({std::nullopt, "2026-12-16", std::nullopt})),
              (Starts{"2026-12-16T12", "2026-12-16T00"}));
    // Two rows of serial 1 start after noon on the 15th, at T23 and at T00 the next day. The limit
    // of 1 keeps the newer, so it applies after the filters and the ordering.
    EXPECT_EQ(starts(Read({1, "2026-12-15T12:00:00", 1})), (Starts{"2026-12-16T00"}));
    EXPECT_EQ(starts(Read({std::nullopt, "", 2})), (Starts{"2026-12-16T12", "2026-12-16T00"}));
    // A serial without records is a successful read with an empty result, not an error; Read
    // checks the success.
    EXPECT_TRUE(Read({99, "", std::nullopt}).empty());
}

// The table of the first schema, its closing bracket left out, as programs
// before records had a kind wrote it.
constexpr const char* kFirstSchemaTable =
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
    " result_code INTEGER NOT NULL, result_text TEXT NOT NULL, shown_text TEXT NOT NULL";

// A file written by a program before records had a kind: it opens, its
// records read as the updates they are, the kinds added since are kept, and
// an older program's own writes still go in.
TEST(HistoryFile, AFileOfTheFirstSchemaKeepsWorking) {
    TempFolder folder;
    const std::string path = folder.File("history.sqlite");
    // This connection plays the older program. It stays open while HistoryStore upgrades the file,
    // so its second insert runs on a table that changed beneath it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Closes the bracket that kFirstSchemaTable leaves open. The tests of later schemas add their
    // columns at this place instead.
    const std::string firstSchema =
        std::string("PRAGMA journal_mode=WAL;") + kFirstSchemaTable + ");PRAGMA user_version=1;";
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
    // Upgrades the file in place, with one old record in it and the old connection still open.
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
    // Newest first means last written, not latest start: this is the old program's second insert,
    // dated 2026-12-01, and it still comes before the skipped record dated 2026-12-02.
    EXPECT_EQ(records[0].kind, RecordKind::kUpdate);
    EXPECT_EQ(records[1].kind, RecordKind::kSkipped);
    EXPECT_EQ(OutcomeWord(records[1]), std::string("skipped"));
    EXPECT_EQ(records[2].kind, RecordKind::kUpdate);
    // The inserted result_code 7 reads as kNotStarted, and for a record of the update kind that
    // gives the word not-confirmed.
    EXPECT_EQ(records[2].result, LinkResult::kNotStarted);
    EXPECT_EQ(OutcomeWord(records[2]), std::string("not-confirmed"));
    EXPECT_EQ(records[2].before.serialNumber, 7u);
    // Opened again, the upgraded file is taken as it is.
    HistoryStore again;
    ASSERT_TRUE(again.Open(path).Ok());
    // Read replaces what the vector held: it had three records before this call and has three
    // after it, not six.
    ASSERT_TRUE(again.Read({}, records).Ok());
    EXPECT_EQ(records.size(), 3u);
}

// Four programs write at once, each a record after the other as fast as it
// can: none is lost, none comes twice.
TEST_F(History, FourProcessesWritingAtOnceLoseNothing) {
    constexpr int kProcesses = 4;
    constexpr int kEach = 40;
    // SQLite forbids carrying an open connection across fork(), so the fixture's store is given up
    // before the first child exists and the path is opened again once they have all ended.
    store = HistoryStore();  // the children open their own
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = fork();
        ASSERT_NE(pid, -1);
        if (pid == 0) {
            int failures = 0;
            for (int i = 0; i < kEach; ++i) {
                // The serial names the writer and its turn: process 2 at i = 5 writes 2005. With
                // 40 records each, the ranges of the processes cannot overlap.
                const UpdateRecord r =
                    SampleRecord(static_cast<uint32_t>(p * 1000 + i), "2026-12-16T10:00:00.000Z");
                failures += AppendToHistory(path, r).Ok() ? 0 : 1;
            }
            // _exit ends the child without running destructors or exit handlers, so its copies of
            // the fixture and of the test framework do no clean-up of their own. A failed
            // expectation in a child would not reach the parent either; the exit status carries
            // the result.
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Both parts are needed: a child killed by a signal has no exit status, and must count as
        // a failed writer too.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
    }
    ASSERT_TRUE(store.Open(path).Ok());
    std::set<uint32_t> serials;
    for (const UpdateRecord& r : Read({})) {
        serials.insert(r.before.serialNumber);
    }
    // The set of serials reaching 4 * 40 = 160 shows that none was lost; the row count on the next
    // line, also 160, shows that none was stored twice.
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
        // The round's folder does not exist either, so the children race to make the folder, the
        // file and the tables.
        const std::string path = folder.File("round-" + std::to_string(round) + "/history.sqlite");
        // Element 0 is the end to read from and element 1 the end to write to. No byte is ever
        // sent; closing the write end is the signal.
        std::array<int, 2> start{};
        ASSERT_EQ(pipe(start.data()), 0);
        std::vector<pid_t> children;
        for (int p = 0; p < kProcesses; ++p) {
            const pid_t pid = fork();
            ASSERT_NE(pid, -1);
            if (pid == 0) {
                // A read on a pipe reports its end only when no process holds the write end any
                // more. A child that kept its inherited copy would wait for itself for ever.
                close(start[1]);
                char go = 0;
                // Every child waits here until the parent closes its end.
                [[maybe_unused]] const ssize_t read = ::read(start[0], &go, 1);
                const UpdateRecord r =
                    SampleRecord(static_cast<uint32_t>(p), "2026-12-16T10:00:00.000Z");
                // The exit status is the child's only report: 0 if its one record was stored, 1 if
                // not.
                _exit(AppendToHistory(path, r).Ok() ? 0 : 1);
            }
            children.push_back(pid);
        }
        close(start[0]);
        // Lets the children go: with the parent's copy closed, the last write end disappears once
        // each child has closed its own, and the waiting reads return 0. It has to come after the
        // loop that forks, or the early children would start alone, and before waitpid, or both
        // sides would wait for each other.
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
        // One record from each of the four children, and no extra row from two of them setting up
        // the same tables.
        EXPECT_EQ(records.size(), static_cast<std::size_t>(kProcesses));
    }
}

// A folder that cannot be made (a file stands in its place, which stops root
// too): an error that names the place.
TEST(HistoryFile, PlaceThatCannotBeMadeIsAnErrorThatNamesIt) {
    TempFolder folder;
    WriteBytes(folder.File("state"), "a file, not a folder");
    // The failure comes back in the result. The path needs state to be a folder, so the record is
    // never stored and its short start time does not matter.
    const HistoryResult r =
        AppendToHistory(folder.File("state/history.sqlite"), SampleRecord(1, "2026"));
    EXPECT_FALSE(r.Ok());
    EXPECT_NE(r.error.find(folder.File("state")), std::string::npos) << r.error;
}

// HistoryPath gets the option and the variables as arguments, so the cases need no change to the
// real environment. An option or TOUCHFLASH_HISTORY value is taken as the whole path, while the
// state home and the home get folders and a file name added. An empty variable counts as unset, a
// relative state home such as "relative" is passed over for the home, and with nothing to go by
// the result is an empty string.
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

// The normal form has a T between date and time, drops a closing Z and keeps the precision it was
// given: "2026-12-16 08:30:59" becomes 2026-12-16T08:30:59, and a date alone stays a date. Month
// 13, day 32, hour 24, other separators and a one-digit day give no value at all, and so does
// empty text.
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

// Schema 2's file, as the program before record codes made it: each kind
// and result of its records keeps its meaning as a code and a word, each
// record gets a UUID, and an older program's record written after the
// upgrade is converted at the next opening.
TEST(HistoryFile, RecordsOfTheSecondSchemaKeepTheirMeaningAsCodes) {
    TempFolder folder;
    const std::string path = folder.File("history.sqlite");
    // Stays open beyond the upgrade, because the older program writes through it once more near
    // the end.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The first schema's table and the kind it gained.
    const std::string secondSchema = std::string("PRAGMA journal_mode=WAL;") + kFirstSchemaTable +
                                     ", kind INTEGER NOT NULL DEFAULT 0);"
                                     "CREATE INDEX updates_by_serial ON updates(before_serial);"
                                     "CREATE INDEX updates_by_start ON updates(started);"
                                     "PRAGMA user_version=2;";
    ASSERT_EQ(sqlite3_exec(db, secondSchema.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    // What an old row holds, then the code and word it must turn into. For kind 0 the link result
    // decides: kNotStarted gives 9, kStopped 130. The rows of kind 2 all carry kOk, so there the
    // code can only come from the text: the one about an older version gives 5, the one about
    // access to the bridge 6.
    const struct {
        int kind;
        LinkResult result;
        const char* text;
        int32_t code;
        const char* outcome;
    } rows[] = {
        {0, LinkResult::kOk, "No errors", 0, "updated"},
        {0, LinkResult::kNotStarted, "x", 9, "not-confirmed"},
        {0, LinkResult::kStopped, "x", 130, "interrupted"},
        {0, LinkResult::kTimeout, "x", 1, "link-failure"},
        {0, LinkResult::kDisconnected, "x", 1, "link-failure"},
        {1, LinkResult::kOk, "the controller already runs this version", 0, "skipped"},
        {2, LinkResult::kOk, "stopped before anything was written", 130, "not-updated"},
        {2, LinkResult::kOk,
         "the file's version 1.20 is older than the controller's 1.30 "
         "(--allow-older writes it)",
         5, "not-updated"},
        {2, LinkResult::kOk, "This update is not for this type of device", 4, "not-updated"},
        {2, LinkResult::kOk, "no access to the bridge", 6, "not-updated"},
        {2, LinkResult::kOk, "The update's process cannot be started", 1, "not-updated"},
    };
    // Writes one row in the form of schema 2, without UUID, code or outcome word, which the
    // upgrade has to supply. The text goes into the statement as it stands, so the caller doubles
    // any quote in it first.
    const auto insert = [&](int kind, LinkResult result, const std::string& text, int serial) {
        const std::string sql =
            "INSERT INTO updates (started, ended, duration_ms, host, user, program_version,"
            " bridge_path, bridge_serial, before_name, before_serial, before_app_version,"
            " before_boot_version, before_application, file_name, file_path, file_size,"
            " file_sha256, file_version, product_code, type_code, bytes_written,"
            " forgiven_writes, result_code, result_text, shown_text, kind) VALUES"
            " ('2026-12-01T10:00:00.000Z', '2026-12-01T10:00:07.000Z', 7000, 'h', 'u', '1.01',"
            " '/dev/hidraw0', 'TF-1', 'QOR-ZUMEK-APPL', " +
            std::to_string(serial) + ", 120, 100, 1, 'fw.LDR', '/fw.LDR', 8192, 'aa', 124, 1, 2, " +
            "8214, '', " + std::to_string(static_cast<int>(result)) + ", '" + text + "', 'y', " +
            std::to_string(kind) + ")";
        return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    };
    // The row's index is stored as its serial number, which is how check finds the expected values
    // again whatever order the records come in.
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        std::string text = rows[i].text;
        // Doubles each single quote, as SQL requires inside a literal. The search goes on two
        // places later, behind both quotes; one place later it would find the pushed-back quote
        // again and never end. In "The update's process" the quote is at 10, the pair then fills
        // 10 and 11, and the search resumes at 12.
        for (std::size_t at = text.find('\''); at != std::string::npos;
             at = text.find('\'', at + 2)) {
            text.insert(at, "'");
        }
        ASSERT_EQ(insert(rows[i].kind, rows[i].result, text, static_cast<int>(i)), SQLITE_OK);
    }

    // Used after the first upgrade and again after the late record, so it relies on the serial and
    // not on position or count.
    const auto check = [&](const std::vector<UpdateRecord>& records) {
        std::set<std::string> uuids;
        for (const UpdateRecord& r : records) {
            const auto& row = rows[r.before.serialNumber];
            SCOPED_TRACE(row.text);
            // The old schema had no mark for a record still running, so the converted ones all
            // count as finished.
            EXPECT_TRUE(r.finished);
            EXPECT_EQ(r.code, row.code);
            EXPECT_EQ(std::string(OutcomeWord(r)), row.outcome);
            EXPECT_EQ(r.uuid.size(), 36u);
            // A UUID is written as 8-4-4-4-12 digits; the version digit follows the second hyphen,
            // at 8 + 1 + 4 + 1 = 14, and 4 marks a random one.
            EXPECT_EQ(r.uuid[14], '4') << r.uuid;
            uuids.insert(r.uuid);
        }
        // A set drops duplicates, so equal sizes mean that no two records share a UUID.
        EXPECT_EQ(uuids.size(), records.size());
    };
    {
        HistoryStore store;
        ASSERT_TRUE(store.Open(path).Ok());
        std::vector<UpdateRecord> records;
        ASSERT_TRUE(store.Read({}, records).Ok());
        ASSERT_EQ(records.size(), std::size(rows));
        check(records);
        // The words are the filter's too.
        HistoryQuery interrupted;
        interrupted.outcome = "interrupted";
        ASSERT_TRUE(store.Read(interrupted, records).Ok());
        // Two rows have code 130, but the one stopped before anything was written is worded
        // not-updated. One result therefore shows that the filter goes by the word and not by the
        // code.
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].code, 130);
    }
    // The older program again, after the upgrade: it puts its version back
    // as it opens the file, and its record is converted too.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=2", nullptr, nullptr, nullptr), SQLITE_OK);
    // Repeats row 1 with the same serial, so check can hold it to the same expectations.
    ASSERT_EQ(insert(0, LinkResult::kNotStarted, "x", 1), SQLITE_OK);
    sqlite3_close(db);
    HistoryStore again;
    ASSERT_TRUE(again.Open(path).Ok());
    std::vector<UpdateRecord> records;
    ASSERT_TRUE(again.Read({}, records).Ok());
    // The eleven rows and the late one. Two records now have serial 1, and check still wants a
    // UUID of its own for each.
    ASSERT_EQ(records.size(), std::size(rows) + 1);
    check(records);
}

// An update's record begun at its first write: unfinished with the bytes
// noted; completed in place by its UUID, once.
TEST_F(History, RecordBegunUnfinishedIsCompletedInPlaceOnce) {
    UpdateRecord begun = SampleRecord(4711, "2026-12-16T10:00:00.000Z");
    // The caller chooses the UUID before the first append, because NoteBytes and Complete find the
    // record by it later.
    begun.uuid = NewRecordUuid();
    begun.finished = false;
    begun.ended.clear();
    begun.after.reset();
    begun.bytesWritten = 0;
    ASSERT_TRUE(store.Append(begun).Ok());
    // Written second but dated an hour earlier. Listings go by the order of writing, so the begun
    // record is at index 1 in both reads below.
    ASSERT_TRUE(store.Append(SampleRecord(1, "2026-12-16T09:00:00.000Z")).Ok());
    // Notes progress on the running record: its byte count goes from 0 to 512 while it stays
    // unfinished.
    ASSERT_TRUE(store.NoteBytes(begun.uuid, 512).Ok());

    std::vector<UpdateRecord> records = Read({});
    ASSERT_EQ(records.size(), 2u);
    EXPECT_FALSE(records[1].finished);
    EXPECT_EQ(std::string(OutcomeWord(records[1])), "unfinished");
    EXPECT_EQ(records[1].bytesWritten, 512u);
    EXPECT_EQ(records[1].uuid, begun.uuid);
    EXPECT_TRUE(records[0].finished);

    // A new record from SampleRecord counts as finished; with the same UUID it takes the place of
    // the begun one.
    UpdateRecord ended = SampleRecord(4711, "2026-12-16T10:00:00.000Z");
    ended.uuid = begun.uuid;
    ended.code = 12;
    const HistoryResult completed = store.Complete(ended);
    ASSERT_TRUE(completed.Ok()) << completed.error;
    EXPECT_FALSE(completed.missing);
    // A second completion (the forced end's after the update's) changes nothing.
    UpdateRecord late = ended;
    late.code = 130;
    // missing here means that no unfinished record with this UUID is left. The first completion
    // stands, so the code stays 12 and does not become 130.
    EXPECT_TRUE(store.Complete(late).missing);
    // Noting bytes on a finished record succeeds without effect: the count checked below is still
    // the completed record's, not 1.
    ASSERT_TRUE(store.NoteBytes(begun.uuid, 1).Ok());

    records = Read({});
    // Still two records: completing changed the begun row and did not add another.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[1].finished);
    EXPECT_EQ(records[1].code, 12);
    EXPECT_EQ(std::string(OutcomeWord(records[1])), "incomplete");
    EXPECT_EQ(records[1].bytesWritten, ended.bytesWritten);
    EXPECT_EQ(records[1].uuid, begun.uuid);
}

// Covers the filters one by one and together. Rows are recognised by their serial before the
// update, so the first one shows up as 0 in the results.
TEST_F(History, FiltersBySerialAfterOutcomeHostAndFile) {
    const struct {
        uint32_t before;
        uint32_t after;
        int32_t code;
        const char* host;
        char sha;
    } rows[] = {
        {0, 4711, 0, "station-1", 'a'},  // a boot loader that reports 0
        {4711, 4711, 1, "station-2", 'a'},
        {5, 5, 9, "station-1", 'b'},
        {6, 6, 1, "station-1", 'b'},
    };
    for (const auto& row : rows) {
        UpdateRecord r = SampleRecord(row.before, "2026-12-16T10:00:00.000Z");
        // SampleRecord gives both snapshots the same serial; here they are set apart, so that a
        // match on the serial after the update alone can be seen.
        r.after->serialNumber = row.after;
        r.code = row.code;
        r.host = row.host;
        r.fileSha256 = std::string(64, row.sha);
        ASSERT_TRUE(store.Append(r).Ok());
    }
    const auto serials = [this](HistoryQuery query) {
        std::vector<uint32_t> found;
        for (const UpdateRecord& r : Read(query)) {
            found.push_back(r.before.serialNumber);
        }
        return found;
    };
    using Serials = std::vector<uint32_t>;
    HistoryQuery query;
    query.serialNumber = 4711;
    // Matches the serial on either side of the update: the first row had 0 before and 4711 after,
    // and is found all the same.
    EXPECT_EQ(serials(query), (Serials{4711, 0}));
    query = {};
    query.outcome = "link-failure";
    // Code 1 reads as link-failure, which picks the second and the fourth row, the later one
    // first.
    EXPECT_EQ(serials(query), (Serials{6, 4711}));
    query.limit = 1;
    EXPECT_EQ(serials(query), (Serials{6}));
    query = {};
    query.host = "station-1";
    query.sha256 = std::string(64, 'b');
    // Filters add up: the first row is at station-1 too but has the other file, so only 6 and 5
    // remain.
    EXPECT_EQ(serials(query), (Serials{6, 5}));
    query.outcome = "updated";
    // The one row with code 0 belongs to file a, so asking for updated as well leaves nothing,
    // which is a valid answer.
    EXPECT_TRUE(serials(query).empty());
}

// After the programs that wrote it have ended, the database file alone (no
// write-ahead log beside it) holds every record: it may be copied or moved.
TEST(HistoryFile, TheFileAloneHoldsEveryRecordOnceTheProgramsEnded) {
    constexpr int kProcesses = 3;
    constexpr int kEach = 20;
    TempFolder folder;
    const std::string path = folder.File("history.sqlite");
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = fork();
        ASSERT_NE(pid, -1);
        if (pid == 0) {
            int failures = 0;
            for (int i = 0; i < kEach; ++i) {
                // Serials run from p * 100, and with 20 records each they stay apart between
                // processes.
                failures += AppendToHistory(path, SampleRecord(static_cast<uint32_t>(p * 100 + i),
                                                               "2026-12-16T10:00:00.000Z"))
                                    .Ok()
                                ? 0
                                : 1;
            }
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string copy = folder.File("copy/history.sqlite");
    std::filesystem::create_directories(folder.File("copy"));
    // Copies the database file alone, after the last writer has ended. SQLite folds the
    // write-ahead log into the database when the last connection closes; records still in the log
    // would be missing from this copy, and the count of 3 * 20 = 60 would fall short.
    std::filesystem::copy_file(path, copy);
    HistoryStore store;
    ASSERT_TRUE(store.Open(copy).Ok());
    std::vector<UpdateRecord> records;
    ASSERT_TRUE(store.Read({}, records).Ok());
    EXPECT_EQ(records.size(), static_cast<std::size_t>(kProcesses * kEach));
}

// Exported while another program writes record after record: a single file,
// consistent (SQLite's own check), with every record written before it began.
TEST(HistoryFile, ExportWhileAnotherProgramWritesIsAConsistentSingleFile) {
    TempFolder folder;
    const std::string path = folder.File("history.sqlite");
    HistoryStore store;
    ASSERT_TRUE(store.Open(path).Ok());
    // These 50 are stored before the export starts and so have to be in it, whatever the writer
    // does meanwhile.
    for (uint32_t i = 0; i < 50; ++i) {
        ASSERT_TRUE(store.Append(SampleRecord(i, "2026-12-16T10:00:00.000Z")).Ok());
    }
    const pid_t writer = fork();
    ASSERT_NE(writer, -1);
    if (writer == 0) {
        for (uint32_t i = 0; i < 400; ++i) {
            AppendToHistory(path, SampleRecord(1000 + i, "2026-12-16T11:00:00.000Z"));
        }
        _exit(0);
    }
    const std::string copy = folder.File("export.sqlite");
    const HistoryResult exported = store.Export(copy);
    int status = 0;
    // The writer is waited for before the result of the export is asserted, so a failed export
    // does not end the test with the child still running.
    waitpid(writer, &status, 0);
    ASSERT_TRUE(exported.Ok()) << exported.error;
    EXPECT_FALSE(std::filesystem::exists(copy + "-wal"));
    EXPECT_FALSE(store.Export(copy).Ok()) << "an existing file is never overwritten";

    sqlite3* db = nullptr;
    // Opens the copy through SQLite directly and read-only, so the check neither depends on
    // HistoryStore nor changes the file.
    ASSERT_EQ(sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);
    HistoryStore exportedStore;
    ASSERT_TRUE(exportedStore.OpenForReading(copy).Ok());
    std::vector<UpdateRecord> records;
    ASSERT_TRUE(exportedStore.Read({}, records).Ok());
    // The exact number depends on how far the writer had come: at least the 50 written before, at
    // most 50 + 400 = 450.
    EXPECT_GE(records.size(), 50u);
    EXPECT_LE(records.size(), 450u);
}

// Reading never creates a history.
TEST(HistoryFile, ReadingAMissingHistoryCreatesNothing) {
    TempFolder folder;
    const std::string path = folder.File("state/touchflash/history.sqlite");
    HistoryStore store;
    const HistoryResult r = store.OpenForReading(path);
    EXPECT_FALSE(r.Ok());
    // Sets a history that is not there apart from one that is there but cannot be opened.
    EXPECT_TRUE(r.missing);
    // Looks at the topmost folder of the path, so even a partly made path would be noticed.
    EXPECT_FALSE(std::filesystem::exists(folder.File("state")));
}

// A history this user may not write, in its folder or as a file, reads as
// it is; the reader runs as another user than root, who writes anywhere.
TEST(HistoryFile, HistoryThatCannotBeWrittenIsRead) {
    // Changing to another user needs root. As anyone else the test is skipped and not failed.
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can read as another user";
    }
    // The file belongs to root and is 0644 in both rounds; only the folder differs. At 0755 the
    // reader cannot make files beside the database, as SQLite does for a write-ahead log; at 0777
    // it can, but still cannot write the database itself.
    for (const bool fileOnly : {false, true}) {
        SCOPED_TRACE(fileOnly ? "a read-only file" : "a read-only folder");
        TempFolder folder;
        const std::string place = folder.File("state");
        const std::string path = place + "/history.sqlite";
        ASSERT_TRUE(AppendToHistory(path, SampleRecord(7, "2026-12-16T10:00:00.000Z")).Ok());
        ASSERT_TRUE(AppendToHistory(path, SampleRecord(8, "2026-12-16T11:00:00.000Z")).Ok());
        // The reader may write the folder, not the file; or neither.
        chmod(place.c_str(), fileOnly ? 0777 : 0755);
        chmod(path.c_str(), 0644);
        const pid_t pid = fork();
        ASSERT_NE(pid, -1);
        if (pid == 0) {
            // The group has to change first: once the user is no longer root, the process may not
            // change its group. This happens in a child because giving up all three user ids
            // cannot be undone, and the parent still needs root for the next round.
            if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) {
                _exit(2);
            }
            HistoryStore store;
            std::vector<UpdateRecord> records;
            const bool read = store.OpenForReading(path).Ok() && store.Read({}, records).Ok();
            // Serial 8 was written last and so comes first. Status 1 means a failed or wrong read,
            // while 2 above means that the change of user failed.
            _exit(read && records.size() == 2 && records[0].before.serialNumber == 8 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Prints the raw wait status, in which the exit status sits one byte up: 256 is exit 1,
        // 512 is exit 2.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

// A folder that does not exist yet is no obstacle, since the check succeeds on a path whose folder
// is still to be made. A file in the folder's place is one, and the error names it.
TEST(HistoryFile, WritableHistoryIsCheckedBeforeAnUpdate) {
    TempFolder folder;
    EXPECT_TRUE(CheckHistoryWritable(folder.File("state/history.sqlite")).Ok());
    WriteBytes(folder.File("blocked"), "a file where the folder should be");
    const HistoryResult blocked = CheckHistoryWritable(folder.File("blocked/history.sqlite"));
    EXPECT_FALSE(blocked.Ok());
    EXPECT_NE(blocked.error.find(folder.File("blocked")), std::string::npos) << blocked.error;
}

// Root with a user's HOME (as sudo may keep it) keeps to its own home; a
// home of its own, or any user's own, is taken as it is.
TEST(HistoryFile, RootWithAUsersHomeKeepsToItsOwn) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    TempFolder folder;
    const std::string userHome = folder.File("user");
    const std::string rootsOwn = folder.File("root");
    std::filesystem::create_directories(userHome);
    std::filesystem::create_directories(rootsOwn);
    // Ownership is the only difference between the two folders: both were made by root, and this
    // one is handed to user id 1000.
    ASSERT_EQ(chown(userHome.c_str(), 1000, 1000), 0);
    // Root's home according to its account, independent of HOME, which the cases below change.
    const std::string accountHome = AccountHome(0);
    const struct {
        std::string home;
        std::string expected;
    } cases[] = {
        {userHome, accountHome + "/.local/state/touchflash/history.sqlite"},
        {rootsOwn, rootsOwn + "/.local/state/touchflash/history.sqlite"},
    };
    // Both variables rank before HOME, so a value left from the caller's environment would decide
    // the result in its place.
    unsetenv("TOUCHFLASH_HISTORY");
    unsetenv("XDG_STATE_HOME");
    for (const auto& c : cases) {
        setenv("HOME", c.home.c_str(), 1);
        EXPECT_EQ(HistoryPathFromEnvironment({}), c.expected);
    }
    setenv("XDG_STATE_HOME", userHome.c_str(), 1);
    setenv("HOME", rootsOwn.c_str(), 1);
    // The state home gets the same ownership check. When it belongs to a user, the path falls back
    // to the account's home, even though HOME names a folder that root owns.
    EXPECT_EQ(HistoryPathFromEnvironment({}),
              accountHome + "/.local/state/touchflash/history.sqlite");
    unsetenv("XDG_STATE_HOME");
}

// The summary of a shift: three controllers, one updated at once, one at the
// second try, one never (its last try killed); the cycle times of the
// finished updates; the failures counted by reason, file version and host.
TEST_F(History, StatsCountUnitsYieldCycleTimesAndFailures) {
    // Five tries on three serials. All get the same start time, so which try was a controller's
    // first or last follows from the order of writing.
    const struct {
        uint32_t serial;
        int32_t code;
        bool finished;
        uint64_t ms;
        const char* reason;
        uint16_t version;
        const char* host;
    } rows[] = {
        // Oldest first, as they were written.
        {1, 0, true, 5000, "No errors", 130, "a"},
        {2, 1, true, 9000, "Out of the timeout response", 130, "a"},
        {2, 0, true, 6000, "No errors", 130, "b"},
        {3, 9, true, 7000, "The controller did not start the new firmware", 124, "b"},
        {3, 0, false, 0, "", 130, "b"},
    };
    for (const auto& row : rows) {
        UpdateRecord r = SampleRecord(row.serial, "2026-12-16T10:00:00.000Z");
        r.code = row.code;
        r.finished = row.finished;
        r.durationMs = row.ms;
        r.resultText = row.reason;
        r.fileVersion = row.version;
        r.host = row.host;
        ASSERT_TRUE(store.Append(r).Ok());
    }
    HistoryStats stats;
    ASSERT_TRUE(ComputeHistoryStats(store, {}, stats).Ok());
    EXPECT_EQ(stats.records, 5u);
    EXPECT_EQ(stats.units, 3u);
    // Serial 1 alone passed at its first try. The final count adds serial 2, whose last try
    // succeeded; serial 3 failed and was then killed.
    EXPECT_EQ(stats.passedFirst, 1u);
    EXPECT_EQ(stats.passedFinal, 2u);
    // Failed updates count if they finished, while the killed one with 0 ms is left out. With four
    // values the median is the mean of the middle two, (6000 + 7000) / 2 = 6500.
    EXPECT_EQ(stats.medianCycleMs, 6500u);  // 5000 6000 7000 9000
    // A time that was really measured, the fourth of four, and not a value interpolated between
    // 7000 and 9000.
    EXPECT_EQ(stats.p95CycleMs, 9000u);
    // Turns the counts into pairs, which can be compared, order included, with a written-out list.
    const auto pairs = [](const std::vector<FailureCount>& counts) {
        std::vector<std::pair<std::string, uint32_t>> out;
        for (const FailureCount& c : counts) {
            out.emplace_back(c.key, c.count);
        }
        return out;
    };
    using Pairs = std::vector<std::pair<std::string, uint32_t>>;
    // The killed try has no reason text and is counted under the word unfinished.
    EXPECT_EQ(pairs(stats.byReason), (Pairs{{"Out of the timeout response", 1},
                                            {"The controller did not start the new firmware", 1},
                                            {"unfinished", 1}}));
    // The larger count comes first. Version 130 is shown as 1.30 and has two failures, the timeout
    // of serial 2 and the killed try of serial 3.
    EXPECT_EQ(pairs(stats.byVersion), (Pairs{{"1.30", 2}, {"1.24", 1}}));
    EXPECT_EQ(pairs(stats.byHost), (Pairs{{"b", 2}, {"a", 1}}));

    HistoryQuery onlyA;
    onlyA.host = "a";
    // The filter applies before the counting: on host a serial 2 has only its failed try, since
    // its success was on b. That leaves two units and one passed, and the earlier totals in stats
    // are replaced.
    ASSERT_TRUE(ComputeHistoryStats(store, onlyA, stats).Ok());
    EXPECT_EQ(stats.units, 2u);
    EXPECT_EQ(stats.passedFinal, 1u);
}

// Schema 3's file, as the program before stations and bays made it: its
// records name their host as their station, no bay, the first attempt, and
// wait in the outbox; a record of the line's kind comes back whole.
TEST(HistoryFile, RecordsOfTheThirdSchemaTakeTheirHostAsStationAndArePending) {
    TempFolder folder;
    const std::string path = folder.File("history.sqlite");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Adds the columns schema 3 had beyond the first, then one finished record from host pc-7.
    // There is no column for station, bay, attempt or sending, so the upgrade has to fill these
    // in.
    const std::string thirdSchema =
        std::string("PRAGMA journal_mode=WAL;") + kFirstSchemaTable +
        ", kind INTEGER NOT NULL DEFAULT 0, uuid TEXT, exit_code INTEGER, outcome TEXT,"
        " signature_verdict TEXT NOT NULL DEFAULT '', signature_key_id TEXT NOT NULL DEFAULT '');"
        "CREATE UNIQUE INDEX updates_by_uuid ON updates(uuid);"
        "INSERT INTO updates (started, ended, duration_ms, host, user, program_version,"
        " bridge_path, bridge_serial, before_name, before_serial, before_app_version,"
        " before_boot_version, before_application, file_name, file_path, file_size,"
        " file_sha256, file_version, product_code, type_code, bytes_written,"
        " forgiven_writes, result_code, result_text, shown_text, kind, uuid, exit_code, outcome)"
        " VALUES ('2026-12-01T10:00:00.000Z', '2026-12-01T10:00:07.000Z', 7000, 'pc-7', 'u',"
        " '1.01', '/dev/hidraw0', 'TF-1', 'QOR-ZUMEK-APPL', 7, 120, 100, 1, 'fw.LDR', '/fw.LDR',"
        " 8192, 'aa', 124, 1, 2, 8214, '', 0, 'No errors', 'y', 0,"
        " '11111111-1111-4111-8111-111111111111', 0, 'updated');"
        "PRAGMA user_version=3;";
    ASSERT_EQ(sqlite3_exec(db, thirdSchema.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    HistoryStore store;
    ASSERT_TRUE(store.Open(path).Ok());
    // Its host is still station-1 from SampleRecord, so the station read back below cannot have
    // come from the host.
    UpdateRecord placed = SampleRecord(8, "2026-12-02T10:00:00.000Z");
    placed.station = "line-2/station-3";
    placed.bayLabel = "bay 3";
    placed.bayPort = "1-2.3";
    placed.attempt = 2;
    ASSERT_TRUE(store.Append(placed).Ok());
    std::vector<UpdateRecord> records;
    ASSERT_TRUE(store.Read({}, records).Ok());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].station, "line-2/station-3");
    EXPECT_EQ(records[0].bayLabel, "bay 3");
    EXPECT_EQ(records[0].bayPort, "1-2.3");
    EXPECT_EQ(records[0].attempt, 2u);
    EXPECT_EQ(records[1].station, "pc-7");
    EXPECT_EQ(records[1].bayLabel, "");
    EXPECT_EQ(records[1].bayPort, "");
    EXPECT_EQ(records[1].attempt, 1u);
    OutboxTally tally;
    ASSERT_TRUE(CountPending(path, tally).Ok());
    // The upgraded record waits beside the new one: a history from before the outbox counts as not
    // sent yet.
    EXPECT_EQ(tally.pending, 2u);
    EXPECT_EQ(tally.sent, 0u);

    HistoryQuery atStation;
    atStation.station = "pc-7";
    ASSERT_TRUE(store.Read(atStation, records).Ok());
    // The station filled in by the upgrade can be searched for like one that was written.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].before.serialNumber, 7u);
}

// The outbox: pending records oldest first; once marked sent they leave it;
// a record sent while it ran and completed since is pending again, and a
// copy read before its completion cannot mark it sent.
TEST_F(History, OutboxKeepsWhatIsNotSentAndWhatChangedSince) {
    UpdateRecord begun = SampleRecord(4711, "2026-12-16T10:00:00.000Z");
    begun.uuid = NewRecordUuid();
    begun.finished = false;
    ASSERT_TRUE(store.Append(SampleRecord(1, "2026-12-16T09:00:00.000Z")).Ok());
    ASSERT_TRUE(store.Append(begun).Ok());
    ASSERT_TRUE(store.Append(SampleRecord(2, "2026-12-16T11:00:00.000Z")).Ok());

    std::vector<UpdateRecord> pending;
    // Pending records come oldest first, the reverse of a listing, so a limit of 2 takes the first
    // two written and leaves serial 2 for later. The unfinished record is among them: a running
    // update may be sent too.
    ASSERT_TRUE(store.ReadPending(2, pending).Ok());
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].before.serialNumber, 1u);  // oldest first
    EXPECT_EQ(pending[1].uuid, begun.uuid);
    ASSERT_TRUE(store.MarkSent(pending).Ok());
    OutboxTally tally;
    ASSERT_TRUE(CountPending(path, tally).Ok());
    EXPECT_EQ(tally.sent, 2u);
    EXPECT_EQ(tally.pending, 1u);

    UpdateRecord ended = begun;
    ended.finished = true;
    // Completing changes a record that was already marked sent, which puts it back among the
    // pending ones.
    ASSERT_TRUE(store.Complete(ended).Ok());
    // The copy read as it ran, marked late: the completed record stays pending.
    ASSERT_TRUE(store.MarkSent(std::span<const UpdateRecord>(&begun, 1)).Ok());
    HistoryQuery onlyPending;
    onlyPending.pendingOnly = true;
    std::vector<UpdateRecord> listed = Read(onlyPending);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].before.serialNumber, 2u);  // newest first, as every listing
    EXPECT_EQ(listed[1].uuid, begun.uuid);
    EXPECT_TRUE(listed[1].finished);
    // Marks the copies just read, which match what is stored. Now all three count as sent, and the
    // order of the list, newest first here, makes no difference.
    ASSERT_TRUE(store.MarkSent(listed).Ok());
    ASSERT_TRUE(CountPending(path, tally).Ok());
    EXPECT_EQ(tally.sent, 3u);
    EXPECT_EQ(tally.pending, 0u);
}

TEST(HistoryFile, MissingHistoryHasNothingPendingAndIsNotCreated) {
    TempFolder folder;
    const std::string path = folder.File("none/history.sqlite");
    // Starts at 5 and 5, so the zeros below show that CountPending sets both numbers and does not
    // leave them as they were.
    OutboxTally tally{5, 5};
    // A missing history is a success here, with nothing to send, whereas OpenForReading reports it
    // as an error with missing set.
    ASSERT_TRUE(CountPending(path, tally).Ok());
    EXPECT_EQ(tally.sent, 0u);
    EXPECT_EQ(tally.pending, 0u);
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
