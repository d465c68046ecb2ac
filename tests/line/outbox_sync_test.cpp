// Store and forward against a real PostgreSQL: nothing lost, nothing twice,
// when the server is killed in the middle of a send, when it is away and
// comes back, when two stations send at once.
#include "line/outbox_sync.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "history/history_outbox.h"
#include "history/history_store.h"
#include "line/line_server.h"
#include "tests/line/test_server.h"
#include "tests/settings/temp_folder.h"

namespace {

UpdateRecord Record(uint32_t serial) {
    UpdateRecord r;
    r.uuid = NewRecordUuid();
    r.started = "2026-12-16T10:00:00.000Z";
    r.ended = "2026-12-16T10:00:09.000Z";
    r.host = "pc-1";
    r.station = "station-1";
    r.before = {"QOR-ZUMEK-APPL", serial, 120, 100, true};
    r.after = ControllerSnapshot{"QOR-ZUMEK-APPL", serial, 124, 100, true};
    r.fileName = "fw.LDR";
    r.resultText = "No errors";
    return r;
}

// `count` records of serials from `first` on, in the history at `path`.
void WriteRecords(const std::string& path, uint32_t first, uint32_t count) {
    std::vector<UpdateRecord> records;
    for (uint32_t i = 0; i < count; ++i) {
        records.push_back(Record(first + i));
    }
    HistoryStore store;
    ASSERT_TRUE(store.Open(path).Ok());
    ASSERT_TRUE(store.AppendAll(records).Ok());
}

OutboxTally Tally(const std::string& path) {
    OutboxTally tally;
    EXPECT_TRUE(CountPending(path, tally).Ok());
    return tally;
}

// Every record of the history at `path` is on the server, each once.
void ExpectAllOnServerOnce(const std::string& path, const TestDatabase& database) {
    HistoryStore store;
    ASSERT_TRUE(store.OpenForReading(path).Ok());
    std::vector<UpdateRecord> local;
    ASSERT_TRUE(store.Read({}, local).Ok());
    const std::string count = database.Value("SELECT count(*) FROM updates");
    const std::string distinct = database.Value("SELECT count(DISTINCT uuid) FROM updates");
    EXPECT_EQ(count, distinct);
    // Every local UUID among the server's.
    std::set<std::string> uuids;
    std::string list = database.Value("SELECT string_agg(uuid, ',') FROM updates");
    for (std::size_t from = 0; from < list.size();) {
        const std::size_t comma = std::min(list.find(',', from), list.size());
        uuids.insert(list.substr(from, comma - from));
        from = comma + 1;
    }
    std::size_t missing = 0;
    for (const UpdateRecord& r : local) {
        missing += uuids.count(r.uuid) == 1 ? 0 : 1;
    }
    EXPECT_EQ(missing, 0u);
}

// The server's session ends itself as it inserts the record of serial 2500:
// the send of the second batch (of 1000) is cut off in its middle.
TEST(OutboxSync, AServerKilledInTheMiddleOfASendLosesNothingAndStoresNothingTwice) {
    SKIP_WITHOUT_TEST_SERVER();
    const TestDatabase database;
    TempFolder folder;
    const std::string path = folder.File("history.sqlite");
    WriteRecords(path, 1000, 3500);
    {
        LineServer server;
        ASSERT_TRUE(server.Connect(database.Address()).Ok());
    }
    ASSERT_EQ(
        database.Value("CREATE FUNCTION end_session() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                       " PERFORM pg_terminate_backend(pg_backend_pid()); RETURN NEW; END $$;"
                       "CREATE TRIGGER end_session BEFORE INSERT ON updates FOR EACH ROW"
                       " WHEN (NEW.before_serial = 2500) EXECUTE FUNCTION end_session()"),
        "");
    SyncTally tally;
    const LineResult cut = SyncHistory(path, database.Address(), tally);
    EXPECT_FALSE(cut.Ok());
    EXPECT_TRUE(cut.unreachable) << cut.error;
    EXPECT_EQ(tally.sent, 1000u);
    EXPECT_EQ(tally.pending, 2500u);
    EXPECT_EQ(database.Value("SELECT count(*) FROM updates"), "1000");
    EXPECT_EQ(Tally(path).pending, 2500u);

    database.Value("DROP TRIGGER end_session ON updates");
    ASSERT_TRUE(SyncHistory(path, database.Address(), tally).Ok());
    EXPECT_EQ(tally.sent, 2500u);
    EXPECT_EQ(tally.pending, 0u);
    EXPECT_EQ(database.Value("SELECT count(*) FROM updates"), "3500");
    ExpectAllOnServerOnce(path, database);
}

// Sent, but the server's answer lost (its commit done, the local mark not):
// sent again, stored once.
TEST(OutboxSync, RecordsSentAgainAfterALostAnswerAreStoredOnce) {
    SKIP_WITHOUT_TEST_SERVER();
    const TestDatabase database;
    TempFolder folder;
    const std::string path = folder.File("history.sqlite");
    WriteRecords(path, 1, 50);
    const std::string copy = folder.File("before-the-answer.sqlite");
    std::filesystem::copy_file(path, copy);
    SyncTally tally;
    ASSERT_TRUE(SyncHistory(path, database.Address(), tally).Ok());
    EXPECT_EQ(tally.sent, 50u);
    // The same history as it stood before its records were marked sent.
    ASSERT_TRUE(SyncHistory(copy, database.Address(), tally).Ok());
    EXPECT_EQ(tally.sent, 50u);
    EXPECT_EQ(database.Value("SELECT count(*) FROM updates"), "50");
    EXPECT_EQ(Tally(copy).pending, 0u);
}

// Two stations at once: the same records through both are stored once; their
// own records all arrive.
TEST(OutboxSync, TwoStationsSendingAtOnceStoreEveryRecordOnce) {
    SKIP_WITHOUT_TEST_SERVER();
    const TestDatabase database;
    TempFolder folder;
    const std::string shared = folder.File("shared.sqlite");
    WriteRecords(shared, 1, 2000);
    const std::string first = folder.File("first.sqlite");
    const std::string second = folder.File("second.sqlite");
    std::filesystem::copy_file(shared, first);
    std::filesystem::copy_file(shared, second);
    WriteRecords(first, 10000, 1500);
    WriteRecords(second, 20000, 1500);
    std::vector<pid_t> children;
    for (const std::string& path : {first, second}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            SyncTally tally;
            const LineResult r = SyncHistory(path, database.Address(), tally);
            ::_exit(r.Ok() && tally.pending == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(database.Value("SELECT count(*) FROM updates"), "5000");
    ExpectAllOnServerOnce(first, database);
    ExpectAllOnServerOnce(second, database);
    EXPECT_EQ(Tally(first).pending, 0u);
    EXPECT_EQ(Tally(second).pending, 0u);
}

// The server away: the records stay pending, a record written meanwhile too;
// back, everything arrives.
TEST(OutboxSync, AServerAwayKeepsTheRecordsPendingUntilItIsBack) {
    SKIP_WITHOUT_TEST_SERVER();
    OwnCluster cluster;
    ASSERT_TRUE(cluster.Started());
    TempFolder folder;
    const std::string path = folder.File("history.sqlite");
    WriteRecords(path, 1, 10);
    SyncTally tally;
    ASSERT_TRUE(SyncHistory(path, cluster.Address(), tally).Ok());
    ASSERT_TRUE(cluster.Stop("immediate"));
    WriteRecords(path, 100, 5);
    const LineResult away = SyncHistory(path, cluster.Address(), tally);
    EXPECT_FALSE(away.Ok());
    EXPECT_TRUE(away.unreachable);
    EXPECT_EQ(tally.pending, 5u);
    EXPECT_EQ(Tally(path).pending, 5u);
    ASSERT_TRUE(cluster.Start());
    ASSERT_TRUE(SyncHistory(path, cluster.Address(), tally).Ok());
    EXPECT_EQ(tally.sent, 5u);
    EXPECT_EQ(QueryValue(cluster.Address(), "SELECT count(*) FROM updates"), "15");
}

// A station that recorded nothing yet: the server is reached, nothing is
// sent, and no history is made for it.
TEST(OutboxSync, AMissingHistoryIsNotMadeAndTheServerOnlyReached) {
    SKIP_WITHOUT_TEST_SERVER();
    const TestDatabase database;
    TempFolder folder;
    const std::string path = folder.File("none/history.sqlite");
    SyncTally tally{7, 7};
    EXPECT_TRUE(SyncHistory(path, database.Address(), tally).Ok());
    EXPECT_EQ(tally.sent, 0u);
    EXPECT_EQ(tally.pending, 0u);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(database.Value("SELECT count(*) FROM updates"), "0");
    const LineResult away = SyncHistory(path, "postgresql://x@127.0.0.1:1/none", tally);
    EXPECT_TRUE(away.unreachable);
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
