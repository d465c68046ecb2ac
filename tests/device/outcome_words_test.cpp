// The outcome words a record can have: every word OutcomeWord gives is one
// of them, the list a refusal shows names each, and nothing else is one.
#include <gtest/gtest.h>

#include <string>

#include "device/update_record.h"

namespace {

TEST(OutcomeWords, EveryRecordsWordIsOneAndTheListNamesIt) {
    const std::string list = OutcomeWordList();
    const auto check = [&list](const UpdateRecord& record) {
        const std::string word = OutcomeWord(record);
        EXPECT_TRUE(IsOutcomeWord(word)) << word;
        EXPECT_NE(list.find(word), std::string::npos) << word;
    };
    UpdateRecord record;
    record.finished = false;
    check(record);
    record.finished = true;
    for (const int32_t code : {0, 1, 9, 12, 129, 130, 141}) {
        record.code = code;
        check(record);
    }
    for (const RecordKind kind : {RecordKind::kSkipped, RecordKind::kNotUpdated}) {
        record.kind = kind;
        check(record);
    }
    EXPECT_EQ(list.substr(0, 22), "unfinished, updated, n");
    for (const char* other : {"", "Updated", "update", "updated ", "unfinished,"}) {
        EXPECT_FALSE(IsOutcomeWord(other)) << other;
    }
}

}  // namespace
