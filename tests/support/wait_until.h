// A test that waits for a program does so on what it watches (a line in its
// output, a file's content, a process's state), asked again every few
// milliseconds until it holds, rather than for a time that guesses how long
// the program takes: the limit is generous and only ends a wait that failed.
#pragma once

#include <chrono>
#include <thread>

inline constexpr std::chrono::milliseconds kWaitLimit = std::chrono::seconds(20);

// True as soon as `done()` is; false when it still is not after `limit`.
template <typename Condition>
bool WaitUntil(Condition done, std::chrono::milliseconds limit = kWaitLimit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
