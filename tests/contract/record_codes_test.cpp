// The record's code is the command line's exit code: the device layer's
// codes of an update's end (it stands below the contract) held to the list,
// and the outcome word of each code an update can end with.
#include <gtest/gtest.h>

#include <string>

#include "contract/exit_code.h"
#include "device/update_record.h"

namespace {

TEST(RecordCodes, AnUpdatesResultHasTheExitCodeOfTheCommandLine) {
    for (const LinkResult result :
         {LinkResult::kOk, LinkResult::kNoLibrary, LinkResult::kNoFunction, LinkResult::kCommError,
          LinkResult::kDisconnected, LinkResult::kTimeout, LinkResult::kAccessDenied,
          LinkResult::kNotStarted, LinkResult::kBridgeInUse, LinkResult::kStopped,
          LinkResult::kBridgeInfoFailed, LinkResult::kBadParameters, LinkResult::kFailedResult}) {
        SCOPED_TRACE(static_cast<int>(result));
        // A record exists once the update began to write.
        EXPECT_EQ(CodeOfUpdateResult(result), static_cast<int>(ExitCodeForUpdate(result, true)));
    }
}

TEST(RecordCodes, EachCodeOfAnUpdatesEndHasItsWord) {
    const struct {
        ExitCode code;
        const char* word;
    } cases[] = {
        {ExitCode::kSuccess, "updated"},
        {ExitCode::kLinkFailure, "link-failure"},
        {ExitCode::kUpdateNotConfirmed, "not-confirmed"},
        {static_cast<ExitCode>(12), "incomplete"},
        {ExitCode::kHungUp, "interrupted"},
        {ExitCode::kInterrupted, "interrupted"},
        {ExitCode::kPipeClosed, "interrupted"},
    };
    for (const auto& c : cases) {
        UpdateRecord record;
        record.code = static_cast<int32_t>(c.code);
        EXPECT_EQ(std::string(OutcomeWord(record)), c.word) << record.code;
        record.finished = false;
        EXPECT_EQ(std::string(OutcomeWord(record)), "unfinished");
        record.finished = true;
        record.kind = RecordKind::kNotUpdated;
        EXPECT_EQ(std::string(OutcomeWord(record)), "not-updated");
    }
}

}  // namespace
