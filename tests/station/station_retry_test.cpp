// Bounded retries: which ends are made again and how often, and a bay that
// waits for its bridge to come back, on a clock the test moves.
#include "station/station_retry.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(StationRetry, OnlyALinkFailureIsMadeAgainAndNoMoreOftenThanAllowed) {
    struct Case {
        ExitCode code;
        uint32_t attempt;
        uint32_t retries;
        bool again;
    };
    const Case cases[] = {
        {ExitCode::kLinkFailure, 1, 0, false},  // no retries: as ever
        {ExitCode::kLinkFailure, 1, 1, true},
        {ExitCode::kLinkFailure, 2, 1, false},  // the one retry spent
        {ExitCode::kLinkFailure, 3, 3, true},
        {ExitCode::kLinkFailure, 4, 3, false},
        // Refusals, unconfirmed or incomplete images and stops: never.
        {ExitCode::kFileRefused, 1, 3, false},
        {ExitCode::kNotForController, 1, 3, false},
        {ExitCode::kVersionNotConfirmed, 1, 3, false},
        {ExitCode::kUpdateNotConfirmed, 1, 3, false},
        {ExitCode::kIncomplete, 1, 3, false},
        {ExitCode::kInterrupted, 1, 3, false},
        {ExitCode::kNoAccess, 1, 3, false},
        {ExitCode::kSuccess, 1, 3, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RetriesAfter(c.code, c.attempt, c.retries), c.again)
            << static_cast<int>(c.code) << " after attempt " << c.attempt << " of " << c.retries;
    }
}

TEST(StationRetry, ABayWaitsTenSecondsForItsBridgeOnTheSamePort) {
    const RetryQueue::TimePoint start{};
    RetryQueue queue;
    queue.Add("1-2.3", 2, start);
    queue.Add("1-4", 3, start + 5s);
    EXPECT_TRUE(queue.Waiting("1-2.3"));
    // Another port is a new controller; the same one takes the next attempt once.
    EXPECT_EQ(queue.Take("1-2.1", start + 1s), std::nullopt);
    EXPECT_EQ(queue.Take("1-2.3", start + 10s), 2u);
    EXPECT_EQ(queue.Take("1-2.3", start + 10s), std::nullopt);
    EXPECT_FALSE(queue.Waiting("1-2.3"));
    // Past its ten seconds a bay's unit failed: what comes then is another controller.
    EXPECT_TRUE(queue.TakeExpired(start + 15s).empty());
    EXPECT_EQ(queue.Take("1-4", start + 15s + 1ms), std::nullopt);
    EXPECT_EQ(queue.TakeExpired(start + 15s + 1ms), std::vector<std::string>{"1-4"});
    EXPECT_TRUE(queue.Empty());
}

TEST(StationRetry, AStationThatStopsTakesEveryWaitingBayOut) {
    RetryQueue queue;
    queue.Add("1-1", 2, {});
    queue.Add("1-2", 2, {});
    EXPECT_EQ(queue.TakeAll(), (std::vector<std::string>{"1-1", "1-2"}));
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(queue.Take("1-1", {}), std::nullopt);
}

}  // namespace
