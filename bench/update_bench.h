// Timing of whole firmware updates against the virtual controller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_world.h"

// The floor of the largest update: 257 chunks, each after the controller's
// 20 ms pause (5.14 s), and the bounds the update figures are held to.
inline constexpr double kChunkPauseSeconds = 0.020;
inline constexpr int kLargestFileChunks = 257;
inline constexpr double kFloorSeconds = kLargestFileChunks * kChunkPauseSeconds;
inline constexpr double kUpdateSlack = 1.03;
inline constexpr double kLogSlowdownLimit = 1.03;

// A firmware file of `size` bytes, version 2.00, whose data tells the virtual
// controller that version once written.
std::vector<uint8_t> BenchFile(std::size_t size);

struct UpdateCase {
    std::size_t fileSize = 8192;
    // How the controller answers: after this many empty polls and ms.
    unsigned answerPolls = 0;
    unsigned answerMs = 0;
    // The controller runs its application and must restart into its boot loader.
    bool application = false;
    bool exchangeLog = false;
};

struct UpdateRun {
    bool succeeded = false;
    std::string failure;
    double seconds = 0;       // the click handler from start to end
    double writeSeconds = 0;  // from the start to the last chunk's answer
    double checkSeconds = 0;  // from the last chunk's answer to the notice
    int imageChunks = 0;
    PumpTotals pumps;  // the waits of the writing
    // Request sent to answer read, summed over the image's chunks (trace, 1 ms steps).
    double chunkExchangeSeconds = 0;
    unsigned long emptyPolls = 0;  // "nothing yet" answers the host read
    int logLines = 0;
    long peakResidentKib = 0;
    // Only for a controller that ran its application, from the refusal of the
    // first block: the monitor's first poll, the poll that saw the controller
    // again, and the first chunk of the image.
    double refusalToFirstPoll = 0;
    double refusalToAnnouncement = 0;
    double refusalToImage = 0;
    unsigned restartMs = 0;
    // The check: from the last chunk's answer to the monitor's first poll
    // after it, and how long the controller takes to start what was written.
    double lastChunkToFirstPoll = 0;
    unsigned startMs = 0;
};

UpdateRun RunUpdate(const UpdateCase& updateCase);
