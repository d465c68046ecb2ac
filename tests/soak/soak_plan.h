// One round of the fault soak, drawn from the round's own random stream: the
// operation, the controller's behaviour and the faults to inject. Times are
// in the program's milliseconds (the soak runs the program's clock faster).
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

enum class SoakOp { kTicks, kReset, kUpdate };

struct SoakFault {
    uint8_t commandByte = 0;  // 0: any request
    int kind = 0;             // SIM_FAULT_*
    int skip = 0;
    int count = 1;  // -1: every matching request
};

struct SoakPlan {
    SoakOp op = SoakOp::kTicks;
    int ticks = 0;  // kTicks: monitor ticks of 200 ms

    // kUpdate: the file and the answer to a version question.
    std::size_t dataSize = 0;
    uint16_t version = 0;
    bool wrongProduct = false;
    bool wrongType = false;
    uint32_t serialNumber = 0;  // 0 fits any controller; the virtual one has serial 1
    bool answerYes = true;
    // The controller is switched to its application before the round.
    bool startInApplication = false;

    // The controller.
    unsigned restartMs = 300;
    unsigned idleStartMs = 0;  // 0: the written application starts only at a reset
    unsigned answerPolls = 0;
    unsigned answerMs = 0;

    // Faults.
    std::vector<SoakFault> faults;
    int unplugAfterChunks = 0;       // 0: none
    bool startOtherVersion = false;  // the written application starts as another version
    int unplugAtWait = -1;           // unplug at this wait of the round (-1: none)
    int replugAtWait = -1;           // plug in again at this wait (-1: at the end)
    bool unplugAfterFailedPoll = false;
    double timedUnplugMs = -1;    // unplug after this long, from another thread
    double timedReplugMs = -1;    // and plug in again this long after that
    bool staysUnplugged = false;  // leave the bridge out for the next round

    // Image chunks of the planned file (the data, then one block more).
    int Chunks() const;
    std::string Describe() const;
    // Longest the round's operation may take, in program milliseconds: a
    // generous bound from the 1000 ms answer deadline per exchange, the 20 ms
    // pause before each chunk, the 5 s reconnection wait, the 10 s check of
    // the new firmware and the monitor's ticks.
    double BoundMs() const;
};

SoakPlan DrawPlan(std::mt19937_64& random);
// The random stream of round `round` of the soak with seed `seed`: a round
// depends only on the two, so printing both is enough to find it again.
std::mt19937_64 RoundRandom(uint64_t seed, int round);
