// The station's background sending, on a clock the test moves: a send only
// while records are pending, at most one every 10 s, longer after failures,
// and at the end one more try.
#include "station/station_sender.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "history/history_store.h"
#include "tests/settings/temp_folder.h"
#include "tests/support/wait_until.h"

namespace {

using namespace std::chrono_literals;

TEST(StationSender, TheDelayDoublesAfterEachFailureUpTo80Seconds) {
    const struct {
        uint32_t failures;
        std::chrono::seconds delay;
    } cases[] = {{0, 10s}, {1, 20s}, {2, 40s}, {3, 80s}, {4, 80s}, {1000, 80s}};
    for (const auto& c : cases) {
        EXPECT_EQ(NextSendDelay(c.failures), c.delay) << c.failures;
    }
}

class SenderTest : public testing::Test {
  protected:
    void AddRecord() {
        UpdateRecord record;
        record.started = "2026-12-16T10:00:00.000Z";
        record.resultText = "No errors";
        ASSERT_TRUE(AppendToHistory(history, record).Ok());
    }
    // Ticks until the running send has ended.
    void AwaitEnd(StationSender& sender, StationSender::Clock::time_point now) {
        ASSERT_TRUE(WaitUntil([&] {
            sender.Tick(now);
            return !sender.Sending();
        }));
    }

    TempFolder folder;
    const std::string history = folder.File("history.sqlite");
};

// A send that fails (a program that ends with 1 stands for a server away)
// is tried again only after the delay, which grows.
TEST_F(SenderTest, SendsOnlyWhatIsPendingAndWaitsLongerAfterEachFailure) {
    StationSender sender({"/bin/false", history, {}});
    const auto start = StationSender::Clock::time_point{} + 1000s;
    sender.Tick(start);
    EXPECT_EQ(sender.Tries(), 0u);  // nothing pending: nothing started

    AddRecord();
    sender.Tick(start + 5s);  // within 10 s of the last look
    EXPECT_EQ(sender.Tries(), 0u);
    sender.Tick(start + 10s);
    EXPECT_EQ(sender.Tries(), 1u);
    AwaitEnd(sender, start + 10s);
    EXPECT_TRUE(sender.LastFailed());
    sender.Tick(start + 29s);  // 20 s after one failure
    EXPECT_EQ(sender.Tries(), 1u);
    sender.Tick(start + 30s);
    EXPECT_EQ(sender.Tries(), 2u);
    AwaitEnd(sender, start + 30s);
    sender.Tick(start + 69s);  // 40 s after two
    EXPECT_EQ(sender.Tries(), 2u);
    sender.Tick(start + 70s);
    EXPECT_EQ(sender.Tries(), 3u);
    AwaitEnd(sender, start + 70s);

    // At the end one more try, and the records still pending.
    EXPECT_EQ(sender.Finish(10s), 1u);
    EXPECT_EQ(sender.Tries(), 4u);
}

TEST_F(SenderTest, ASendThatSucceedsKeepsTheShortestDelay) {
    StationSender sender({"/bin/true", history, {}});
    const auto start = StationSender::Clock::time_point{} + 1000s;
    AddRecord();
    sender.Tick(start);
    EXPECT_EQ(sender.Tries(), 1u);
    AwaitEnd(sender, start);
    EXPECT_FALSE(sender.LastFailed());
    sender.Tick(start + 9s);
    EXPECT_EQ(sender.Tries(), 1u);
    sender.Tick(start + 10s);
    EXPECT_EQ(sender.Tries(), 2u);  // still pending: /bin/true sent nothing
    AwaitEnd(sender, start + 10s);
}

}  // namespace
