// An update's record kept while the update runs: begun, noted, completed in
// the same row; written whole when it could not be begun; completed as
// stopped when the program is ended first, and then never again.
#include "history/record_keeping.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "history/history_store.h"
#include "tests/settings/temp_folder.h"
#include "texts/language.h"

namespace {

UpdateRecord BegunRecord() {
    UpdateRecord r;
    r.uuid = NewRecordUuid();
    r.finished = false;
    r.started = "2026-12-16T10:00:00.000Z";
    r.before = {"QOR-ZUMEK-APPL", 4711, 120, 100, true};
    r.fileName = "fw.LDR";
    r.fileSize = 8192;
    return r;
}

UpdateRecord EndedRecord(const UpdateRecord& begun) {
    UpdateRecord r = begun;
    r.finished = true;
    r.ended = "2026-12-16T10:00:09.000Z";
    r.bytesWritten = 8214;
    r.result = LinkResult::kNotStarted;
    r.code = 9;
    return r;
}

class RecordKeepingTest : public testing::Test {
  protected:
    void SetUp() override { SetLanguageIndex(kLanguageEnglish); }
    void TearDown() override { SetLanguageIndex(kLanguageRussian); }

    std::vector<UpdateRecord> Records() const {
        HistoryStore store;
        std::vector<UpdateRecord> records;
        EXPECT_TRUE(store.OpenForReading(path).Ok());
        EXPECT_TRUE(store.Read({}, records).Ok());
        return records;
    }

    TempFolder folder;
    const std::string path = folder.File("state/history.sqlite");
};

// Without and with a wait of its own for the beginning: the same one row.
TEST_F(RecordKeepingTest, BegunNotedAndCompletedInOneRow) {
    for (const std::optional<int> beginWait : {std::optional<int>(), std::optional<int>(500)}) {
        SCOPED_TRACE(beginWait ? "with a wait of its own" : "with the history's wait");
        std::filesystem::remove_all(folder.File("state"));
        RecordKeeping keeping(path, beginWait);
        const UpdateRecord begun = BegunRecord();
        keeping.Begin(begun);
        keeping.NoteBytes(512);
        std::vector<UpdateRecord> kept = Records();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_FALSE(kept[0].finished);
        EXPECT_EQ(kept[0].bytesWritten, 512u);

        ASSERT_TRUE(keeping.Complete(EndedRecord(begun)).Ok());
        kept = Records();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].uuid, begun.uuid);
        EXPECT_TRUE(kept[0].finished);
        EXPECT_EQ(kept[0].code, 9);
        EXPECT_EQ(kept[0].bytesWritten, 8214u);
        // Completed once: a stop after the end changes nothing.
        keeping.CompleteStopped(130, kTextCliInterrupted);
        EXPECT_EQ(Records()[0].code, 9);
    }
}

TEST_F(RecordKeepingTest, RecordNeverBegunIsWrittenWholeAtTheEnd) {
    RecordKeeping keeping(path);
    const UpdateRecord ended = EndedRecord(BegunRecord());
    // Nothing was begun, so a stop has nothing to complete.
    keeping.CompleteStopped(130, kTextCliInterrupted);
    ASSERT_TRUE(keeping.Complete(ended).Ok());
    const std::vector<UpdateRecord> kept = Records();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].uuid, ended.uuid);
    EXPECT_EQ(kept[0].code, 9);
}

TEST_F(RecordKeepingTest, HistoryThatCannotBeWrittenSaysWhyAtTheEnd) {
    // A file where the history's folder would be.
    ASSERT_TRUE(std::ofstream(folder.File("state")).good());
    RecordKeeping keeping(path);
    const UpdateRecord begun = BegunRecord();
    keeping.Begin(begun);
    keeping.NoteBytes(512);
    const HistoryResult r = keeping.Complete(EndedRecord(begun));
    EXPECT_FALSE(r.Ok());
    EXPECT_FALSE(r.error.empty());
}

TEST_F(RecordKeepingTest, ProgramEndedFirstCompletesTheBegunRecordAsStopped) {
    RecordKeeping keeping(path);
    const UpdateRecord begun = BegunRecord();
    keeping.Begin(begun);
    keeping.NoteBytes(1024);
    keeping.CompleteStopped(129, kTextCliInterrupted);

    std::vector<UpdateRecord> kept = Records();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].uuid, begun.uuid);
    EXPECT_TRUE(kept[0].finished);
    EXPECT_FALSE(kept[0].ended.empty());
    EXPECT_EQ(kept[0].result, LinkResult::kStopped);
    EXPECT_EQ(kept[0].code, 129);
    EXPECT_EQ(kept[0].bytesWritten, 1024u);
    EXPECT_EQ(kept[0].resultText, LinkResultTextFor(LinkResult::kStopped, kLanguageEnglish));
    EXPECT_EQ(kept[0].shownText,
              "Interrupted after 1024 bytes written; the controller is left as it is");
    EXPECT_EQ(std::string(OutcomeWord(kept[0])), "interrupted");

    // The update's own end, should it still come, is not written over it.
    EXPECT_TRUE(keeping.Complete(EndedRecord(begun)).Ok());
    kept = Records();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].code, 129);
}

}  // namespace
