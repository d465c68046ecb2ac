// The line's server against a real PostgreSQL: a record comes back whole, is
// stored once however often it is sent, and the readings and the summary
// answer as the local history's do for the same records.
#include "line/line_server.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "history/history_stats.h"
#include "history/history_store.h"
#include "line/outbox_sync.h"
#include "tests/line/test_server.h"
#include "tests/settings/temp_folder.h"

namespace {

// Each call takes a fresh UUID, so a test that needs the same record twice copies it rather than
// calling again. Code and the finished flag keep their defaults, which the tests count on to read
// as updated. The serial stands in both snapshots, with the application version going from 120 to
// 124.
UpdateRecord Record(uint32_t serial, const std::string& started) {
    UpdateRecord r;
    r.uuid = NewRecordUuid();
    r.started = started;
    r.ended = started;
    r.durationMs = 2345;
    r.host = "pc-1";
    r.station = "line-1/station-1";
    r.bayLabel = "bay 3";
    r.bayPort = "1-2.3";
    r.attempt = 1;
    r.user = "line";
    r.programVersion = "1.2";
    r.bridge = {"/dev/hidraw3", "TF-0001"};
    r.before = {"QOR-ZUMEK-APPL", serial, 120, 100, true};
    r.after = ControllerSnapshot{"QOR-ZUMEK-APPL", serial, 124, 100, true};
    r.fileName = "fw, 'new'.LDR";
    r.filePath = "/srv/fw/fw, 'new'.LDR";
    r.fileSize = 8192;
    r.fileSha256 = std::string(64, 'a');
    r.fileVersion = 124;
    r.productCode = 1;
    r.typeCode = 2;
    r.bytesWritten = 8214;
    r.forgivenWrites = {{0, LinkResult::kTimeout}, {64, LinkResult::kCommError}};
    r.resultText = "No errors";
    r.shownText = "Устройство обновлено до версии 1.24";
    r.signatureVerdict = "valid";
    r.signatureKeyId = "0123456789ABCDEF";
    return r;
}

// Gathers what the server hands to the callback, which answers true each time to keep the reading
// going. The check is EXPECT because an ASSERT cannot return from a function with a result; after
// a failure the caller gets the records that came before it.
std::vector<UpdateRecord> ReadAll(LineServer& server, const HistoryQuery& query = {}) {
    std::vector<UpdateRecord> records;
    const LineResult r = server.ForEach(query, [&records](const UpdateRecord& record) {
        records.push_back(record);
        return true;
    });
    EXPECT_TRUE(r.Ok()) << r.error;
    return records;
}

class LineServerTest : public testing::Test {
  protected:
    // The macro returns from here when there is no server, and gtest then leaves the test body
    // out. The database has to exist before Connect, which needs its address.
    void SetUp() override {
        SKIP_WITHOUT_TEST_SERVER();
        database_.emplace();
        const LineResult connected = server.Connect(database_->Address());
        ASSERT_TRUE(connected.Ok()) << connected.error;
    }
    const TestDatabase& Database() const { return *database_; }

    // Optional, so that no database is created before the skip has been decided. It stands before
    // the server because members are destroyed in reverse: the connection goes first, then the
    // database is dropped.
    std::optional<TestDatabase> database_;
    LineServer server;
};

TEST_F(LineServerTest, RecordComesBackWholeWithStationBayAndAttempt) {
    UpdateRecord seen = Record(4711, "2026-12-16T10:00:00.000Z");
    UpdateRecord unseen = Record(4712, "2026-12-16T10:01:00.000Z");
    // An attempt cut off partway: no snapshot afterwards and not finished, so the missing snapshot
    // has to come back as missing and not as an empty one.
    unseen.after.reset();
    unseen.finished = false;
    unseen.attempt = 3;
    ASSERT_TRUE(server.Send(std::vector<UpdateRecord>{seen, unseen}).Ok());

    const std::vector<UpdateRecord> records = ReadAll(server);
    ASSERT_EQ(records.size(), 2u);
    const UpdateRecord& r = records[1];  // newest first
    EXPECT_EQ(r.uuid, seen.uuid);
    EXPECT_EQ(r.started, seen.started);
    EXPECT_EQ(r.station, seen.station);
    EXPECT_EQ(r.bayLabel, seen.bayLabel);
    EXPECT_EQ(r.bayPort, seen.bayPort);
    EXPECT_EQ(r.attempt, 1u);
    EXPECT_EQ(r.fileName, seen.fileName);
    EXPECT_EQ(r.shownText, seen.shownText);
    EXPECT_EQ(r.bridge.serialNumber, seen.bridge.serialNumber);
    EXPECT_EQ(r.before.serialNumber, 4711u);
    EXPECT_TRUE(r.before.application);
    ASSERT_TRUE(r.after.has_value());
    EXPECT_EQ(r.after->appVersion, 124);
    ASSERT_EQ(r.forgivenWrites.size(), 2u);
    EXPECT_EQ(r.forgivenWrites[1].offset, 64);
    EXPECT_EQ(r.forgivenWrites[1].failure, LinkResult::kCommError);
    EXPECT_EQ(r.signatureKeyId, seen.signatureKeyId);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(std::string(OutcomeWord(r)), "updated");

    EXPECT_FALSE(records[0].after.has_value());
    EXPECT_FALSE(records[0].finished);
    EXPECT_EQ(records[0].attempt, 3u);
    EXPECT_EQ(std::string(OutcomeWord(records[0])), "unfinished");
}

// Stored once by its UUID: sent again it stays as it is, but for an
// unfinished record whose finished self comes later; never the other way.
TEST_F(LineServerTest, ARecordIsStoredOnceAndAnUnfinishedOneOnlyCompleted) {
    UpdateRecord begun = Record(1, "2026-12-16T10:00:00.000Z");
    begun.finished = false;
    begun.bytesWritten = 512;
    ASSERT_TRUE(server.Send({&begun, 1}).Ok());
    ASSERT_TRUE(server.Send({&begun, 1}).Ok());
    // The copy keeps the UUID, which is what makes this the same record to the server.
    UpdateRecord ended = begun;
    ended.finished = true;
    ended.code = 9;
    ended.bytesWritten = 8214;
    ASSERT_TRUE(server.Send({&ended, 1}).Ok());
    // Late copies: the unfinished one, and another end.
    UpdateRecord other = ended;
    other.code = 0;
    // Neither may win: begun would bring back 512 bytes, and other would turn code 9 into 0. Both
    // go in one batch, under the UUID already stored.
    ASSERT_TRUE(server.Send(std::vector<UpdateRecord>{begun, other}).Ok());

    const std::vector<UpdateRecord> records = ReadAll(server);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].finished);
    EXPECT_EQ(records[0].code, 9);
    EXPECT_EQ(records[0].bytesWritten, 8214u);
    EXPECT_EQ(Database().Value("SELECT count(*) FROM updates"), "1");
}

// The same records in the local history and on the server: every filter and
// the summary answer alike, all stations or one.
TEST_F(LineServerTest, FiltersAndStatsAnswerAsTheLocalHistoryDoes) {
    TempFolder folder;
    HistoryStore local;
    ASSERT_TRUE(local.Open(folder.File("history.sqlite")).Ok());
    // Serials 2 and 3 come twice, so counting units differs from counting records: six records for
    // four serials. The unfinished row has code 0 like a good one, which only the finished flag
    // tells apart, and the last row has a nonzero code with no reason text.
    const struct {
        uint32_t serial;
        int32_t code;
        bool finished;
        uint64_t ms;
        const char* reason;
        uint16_t version;
        const char* station;
        const char* host;
    } rows[] = {
        // Oldest first, as they were written.
        {1, 0, true, 5000, "No errors", 130, "s-1", "a"},
        {2, 1, true, 9000, "Out of the timeout response", 130, "s-1", "a"},
        {2, 0, true, 6000, "No errors", 130, "s-2", "b"},
        {3, 9, true, 7000, "The controller did not start the new firmware", 124, "s-2", "b"},
        {3, 0, false, 0, "", 130, "s-2", "b"},
        {4, 12, true, 8000, "", 124, "s-1", "a"},
    };
    int minute = 0;
    for (const auto& row : rows) {
        // The minute is padded to two digits so that the times also sort as text; the six rows run
        // from 10:00 to 10:05.
        UpdateRecord r = Record(row.serial, "2026-12-16T10:" + std::string(minute < 10 ? "0" : "") +
                                                std::to_string(minute) + ":00.000Z");
        ++minute;
        r.code = row.code;
        r.finished = row.finished;
        r.durationMs = row.ms;
        r.resultText = row.reason;
        r.fileVersion = row.version;
        r.station = row.station;
        r.host = row.host;
        r.fileSha256 = std::string(64, row.version == 124 ? 'b' : 'a');
        ASSERT_TRUE(local.Append(r).Ok());
    }
    SyncTally tally;
    ASSERT_TRUE(SyncOutbox(local, server, tally).Ok());
    EXPECT_EQ(tally.sent, std::size(rows));
    EXPECT_EQ(tally.pending, 0u);

    std::vector<HistoryQuery> queries(9);
    queries[1].serialNumber = 2;
    // Cut off at the minute: the rows of 10:03, 10:04 and 10:05 start at or after it.
    queries[2].since = "2026-12-16T10:03";
    queries[3].limit = 2;
    queries[4].outcome = "unfinished";
    queries[5].host = "b";
    queries[6].sha256 = std::string(64, 'b');
    queries[7].station = "s-1";
    queries[8].station = "s-2";
    // Two filters together: of the three rows of s-2 only the one of 6000 ms is finished with code
    // 0.
    queries[8].outcome = "updated";
    for (std::size_t i = 0; i < queries.size(); ++i) {
        SCOPED_TRACE("query " + std::to_string(i));
        std::vector<UpdateRecord> expected;
        ASSERT_TRUE(local.Read(queries[i], expected).Ok());
        const std::vector<UpdateRecord> got = ReadAll(server, queries[i]);
        // Fatal on a mismatch, since the loop below indexes both lists by the same position.
        // Comparing by position also checks the order.
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].uuid, expected[k].uuid);
            EXPECT_EQ(got[k].code, expected[k].code);
            EXPECT_EQ(std::string(OutcomeWord(got[k])), OutcomeWord(expected[k]));
        }
        HistoryStats want;
        HistoryStats stats;
        ASSERT_TRUE(ComputeHistoryStats(local, queries[i], want).Ok());
        const LineResult counted = server.ComputeStats(queries[i], stats);
        ASSERT_TRUE(counted.Ok()) << counted.error;
        EXPECT_EQ(stats.records, want.records);
        EXPECT_EQ(stats.units, want.units);
        EXPECT_EQ(stats.passedFirst, want.passedFirst);
        EXPECT_EQ(stats.passedFinal, want.passedFinal);
        EXPECT_EQ(stats.medianCycleMs, want.medianCycleMs);
        EXPECT_EQ(stats.p95CycleMs, want.p95CycleMs);
        // Keeps the order of the counts, so the two sides must also rank equal counts alike, and
        // gives pairs that gtest can compare and print.
        const auto pairs = [](const std::vector<FailureCount>& counts) {
            std::vector<std::pair<std::string, uint32_t>> out;
            for (const FailureCount& c : counts) {
                out.emplace_back(c.key, c.count);
            }
            return out;
        };
        EXPECT_EQ(pairs(stats.byReason), pairs(want.byReason));
        EXPECT_EQ(pairs(stats.byVersion), pairs(want.byVersion));
        EXPECT_EQ(pairs(stats.byHost), pairs(want.byHost));
    }
}

// The view a line's MES reads: one row a record, the unit by its serial.
TEST_F(LineServerTest, TheUnitsViewShowsEachRecordWhereAndHowItEnded) {
    UpdateRecord r = Record(4711, "2026-12-16T10:00:00.000Z");
    r.after->serialNumber = 4712;
    ASSERT_TRUE(server.Send({&r, 1}).Ok());
    // Joining with || makes the whole string NULL if any column is NULL, so the one comparison
    // also shows that each is filled.
    EXPECT_EQ(
        Database().Value("SELECT serial_number || ' ' || station || ' ' || bay_label || ' ' ||"
                         " bay_port || ' ' || attempt || ' ' || outcome || ' ' || passed"
                         " FROM touchflash_units"),
        "4712 line-1/station-1 bay 3 1-2.3 1 updated true");
}

// Two programs meeting an empty database at once create its tables once.
TEST(LineServerTables, ProgramsConnectingTogetherCreateTheTablesOnce) {
    SKIP_WITHOUT_TEST_SERVER();
    const TestDatabase database;
    std::vector<std::unique_ptr<LineServer>> servers(4);
    std::vector<std::thread> threads;
    // Sized before the threads start: each writes only its own element, so no lock is needed, and
    // nothing moves under a running thread.
    std::vector<LineResult> results(servers.size());
    for (std::size_t i = 0; i < servers.size(); ++i) {
        servers[i] = std::make_unique<LineServer>();
        // The index is captured by value because the loop changes it while the threads run; the
        // rest is by reference and outlives them through the joins below.
        threads.emplace_back([&, i]() { results[i] = servers[i]->Connect(database.Address()); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const LineResult& r : results) {
        EXPECT_TRUE(r.Ok()) << r.error;
    }
    EXPECT_EQ(database.Value("SELECT count(*) FROM touchflash_schema"), "1");
}

TEST(LineServerAddress, AWrongPasswordIsRefusedWithoutShowingIt) {
    SKIP_WITHOUT_TEST_SERVER();
    std::string address = TestServerAddress();
    const std::size_t at = address.find('@');
    // The last colon before the @ parts user from password, so user:old@host becomes
    // user:not-the-password-4711@host. The suite's address has to carry a password for this.
    const std::size_t colon = address.rfind(':', at);
    ASSERT_NE(at, std::string::npos);
    address = address.substr(0, colon + 1) + "not-the-password-4711" + address.substr(at);
    LineServer server;
    const LineResult r = server.Connect(address);
    EXPECT_FALSE(r.Ok());
    // A refused login counts as unreachable, the same flag as for a server that is away.
    EXPECT_TRUE(r.unreachable);
    EXPECT_EQ(r.error.find("not-the-password-4711"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("password"), std::string::npos) << r.error;
    const std::string shown = ShownServer(address);
    EXPECT_EQ(shown.find("not-the-password"), std::string::npos) << shown;
    // Calling rfind with position 0 tests the beginning only: the shown text starts at the host,
    // with no scheme or user before it.
    EXPECT_EQ(shown.rfind("127.0.0.1:", 0), 0u) << shown;
}

}  // namespace
