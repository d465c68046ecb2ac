#include "tests/soak/soak_plan.h"

#include <algorithm>
#include <cstdio>

#include "sim/sim_control.h"

namespace {

constexpr double kDeadlineMs = 1000;
constexpr double kChunkPauseMs = 20;
constexpr double kReconnectWaitMs = 5000;
constexpr double kCheckBoundMs = 10000;
constexpr double kTickMs = 200;
constexpr int kReadAttempts = 2;
// Exchanges the monitor can make during the reconnection wait: a poll every
// other wait of 100 ms, two reads each.
constexpr int kPollsInReconnectWait = 25;
// Polls of the monitor during the check of the new firmware: one per tick.
constexpr int kPollsInCheck = 50;

const char* FaultName(int kind) {
    switch (kind) {
        case SIM_FAULT_NO_ANSWER:
            return "no-answer";
        case SIM_FAULT_BAD_CHECKSUM:
            return "bad-checksum";
        case SIM_FAULT_LENGTH_33:
            return "length-33";
        case SIM_FAULT_WRONG_OFFSET:
            return "wrong-offset";
        case SIM_FAULT_WRONG_COMMAND:
            return "wrong-command";
        case SIM_FAULT_STATUS_FE:
            return "status-FE";
        case SIM_FAULT_STATUS_FD:
            return "status-FD";
        case SIM_FAULT_SEND_FAILS:
            return "send-fails";
        case SIM_FAULT_POLL_FAILS:
            return "poll-fails";
        case SIM_FAULT_SHORT_SEND:
            return "short-send";
        case SIM_FAULT_SHORT_POLL:
            return "short-poll";
        case SIM_FAULT_BAD_REPORT_ID:
            return "report-id-2";
        case SIM_FAULT_LOST_ANSWER:
            return "lost-answer";
        default:
            return "none";
    }
}

bool CostsTheDeadline(int kind) {
    return kind == SIM_FAULT_NO_ANSWER || kind == SIM_FAULT_LOST_ANSWER;
}

// Faults with their weights; those that cost the 1000 ms deadline are rarer,
// since each of them is a second of the program's time.
struct WeightedFault {
    int kind;
    int weight;
};
constexpr WeightedFault kFaults[] = {
    {SIM_FAULT_NO_ANSWER, 2},    {SIM_FAULT_BAD_CHECKSUM, 3},  {SIM_FAULT_LENGTH_33, 3},
    {SIM_FAULT_WRONG_OFFSET, 3}, {SIM_FAULT_WRONG_COMMAND, 2}, {SIM_FAULT_STATUS_FE, 3},
    {SIM_FAULT_STATUS_FD, 3},    {SIM_FAULT_SEND_FAILS, 3},    {SIM_FAULT_POLL_FAILS, 3},
    {SIM_FAULT_SHORT_SEND, 2},   {SIM_FAULT_SHORT_POLL, 2},    {SIM_FAULT_BAD_REPORT_ID, 2},
    {SIM_FAULT_LOST_ANSWER, 3},
};

int DrawFaultKind(std::mt19937_64& random) {
    int total = 0;
    for (const WeightedFault& fault : kFaults) {
        total += fault.weight;
    }
    int pick = std::uniform_int_distribution<int>(0, total - 1)(random);
    for (const WeightedFault& fault : kFaults) {
        if (pick < fault.weight) {
            return fault.kind;
        }
        pick -= fault.weight;
    }
    return SIM_FAULT_NONE;
}

int Uniform(std::mt19937_64& random, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
}

bool Chance(std::mt19937_64& random, double probability) {
    return std::bernoulli_distribution(probability)(random);
}

// Mostly small files, some medium, a few up to the largest.
std::size_t DrawDataSize(std::mt19937_64& random) {
    const int band = Uniform(random, 0, 99);
    if (band < 60) {
        return static_cast<std::size_t>(Uniform(random, 1, 400));
    }
    if (band < 90) {
        return static_cast<std::size_t>(Uniform(random, 401, 3000));
    }
    return static_cast<std::size_t>(Uniform(random, 3001, 8182));
}

// Requests of one kind that a round sends, roughly, to aim a fault at.
int RequestsOfKind(const SoakPlan& plan, uint8_t commandByte) {
    const int chunks = plan.op == SoakOp::kUpdate ? plan.Chunks() + 1 : 0;
    switch (commandByte) {
        case 0x01:
            return plan.op == SoakOp::kTicks ? plan.ticks : 4;
        case 0x82:
            return chunks;
        case 0x83:
            return 1;
        default:
            return chunks + 4;
    }
}

SoakFault DrawFault(std::mt19937_64& random, const SoakPlan& plan) {
    SoakFault fault;
    static constexpr uint8_t kUpdateBytes[] = {0x00, 0x01, 0x82, 0x82, 0x82};
    static constexpr uint8_t kOtherBytes[] = {0x00, 0x01, 0x01, 0x83};
    if (plan.op == SoakOp::kUpdate) {
        fault.commandByte = kUpdateBytes[Uniform(random, 0, 4)];
    } else {
        fault.commandByte = kOtherBytes[Uniform(random, 0, 3)];
    }
    // "No answer" on a firmware write drops the chunk, which the exchange
    // forgives as written: only the check of the new firmware tells.
    fault.kind = DrawFaultKind(random);
    fault.skip = Uniform(random, 0, std::max(0, RequestsOfKind(plan, fault.commandByte) - 1));
    const int countPick = Uniform(random, 0, 9);
    fault.count = countPick < 7 ? 1 : countPick < 9 ? 2 : -1;
    // A controller that never answers is left to short operations: during an
    // update every chunk would wait the whole deadline.
    if (fault.count < 0 && CostsTheDeadline(fault.kind) && plan.op == SoakOp::kUpdate) {
        fault.count = 1;
    }
    return fault;
}

}  // namespace

std::mt19937_64 RoundRandom(uint64_t seed, int round) {
    std::seed_seq sequence{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32),
                           static_cast<uint32_t>(round), 0x50A4u};
    return std::mt19937_64(sequence);
}

int SoakPlan::Chunks() const {
    // The data and the CRC, then the block of 30 bytes after it, in 32-byte chunks.
    return static_cast<int>((dataSize + 32 + 31) / 32);
}

SoakPlan DrawPlan(std::mt19937_64& random) {
    SoakPlan plan;
    const int op = Uniform(random, 0, 99);
    plan.op = op < 20 ? SoakOp::kTicks : op < 32 ? SoakOp::kReset : SoakOp::kUpdate;
    plan.ticks = Uniform(random, 1, 16);
    if (plan.op == SoakOp::kUpdate) {
        plan.dataSize = DrawDataSize(random);
        plan.version = static_cast<uint16_t>(Uniform(random, 0, 400));
        plan.wrongProduct = Chance(random, 0.03);
        plan.wrongType = Chance(random, 0.03);
        const int serial = Uniform(random, 0, 99);
        plan.serialNumber = serial < 80 ? 0 : serial < 95 ? 1 : 7;
        plan.answerYes = Chance(random, 0.8);
        plan.startInApplication = Chance(random, 0.25);
    }

    // The controller: its restart, when it starts what was written, how fast it answers.
    plan.restartMs = static_cast<unsigned>(Chance(random, 0.1) ? Uniform(random, 1000, 1800)
                                                               : Uniform(random, 50, 600));
    // When the boot loader starts what was written (a controller that waits
    // for a reset would never pass the check of the new firmware).
    static constexpr unsigned kIdleStarts[] = {100, 500, 1500};
    plan.idleStartMs = kIdleStarts[Uniform(random, 0, 2)];
    if (Chance(random, 0.2)) {
        // A slow controller: up to a tenth of the deadline per answer (longer
        // would turn every update into minutes).
        plan.answerPolls = static_cast<unsigned>(Uniform(random, 0, 40));
        plan.answerMs = static_cast<unsigned>(Uniform(random, 1, 100));
        if (plan.op != SoakOp::kUpdate && Chance(random, 0.3)) {
            plan.answerMs = static_cast<unsigned>(Uniform(random, 900, 1200));  // near the deadline
        }
    }

    // Faults: none in some rounds, up to three in others.
    const int faultCount = Chance(random, 0.35) ? 0 : Uniform(random, 1, 3);
    for (int i = 0; i < faultCount; ++i) {
        const int kind = Uniform(random, 0, 9);
        if (kind < 6) {
            plan.faults.push_back(DrawFault(random, plan));
        } else if (kind == 6 && plan.op == SoakOp::kUpdate) {
            if (Chance(random, 0.3)) {
                plan.startOtherVersion = true;
            } else {
                plan.unplugAfterChunks = Uniform(random, 1, plan.Chunks());
            }
        } else if (kind == 7) {
            plan.unplugAtWait = Uniform(random, 0, plan.op == SoakOp::kUpdate ? plan.Chunks() : 8);
            plan.replugAtWait =
                Chance(random, 0.6) ? plan.unplugAtWait + Uniform(random, 1, 30) : -1;
        } else if (kind == 8) {
            plan.unplugAfterFailedPoll = true;
        } else {
            plan.timedUnplugMs = Uniform(random, 0, 3000);
            plan.timedReplugMs = Chance(random, 0.7) ? Uniform(random, 0, 3000) : -1;
        }
    }
    // The first block alone, to a controller in its application: its answer
    // may be lost while it restarts into its boot loader, which may take
    // longer than the answer deadline.
    if (plan.startInApplication && Chance(random, 0.3)) {
        static constexpr int kFirstBlockFaults[] = {SIM_FAULT_LOST_ANSWER, SIM_FAULT_BAD_CHECKSUM,
                                                    SIM_FAULT_POLL_FAILS};
        plan.faults.push_back({0x82, kFirstBlockFaults[Uniform(random, 0, 2)], 0, 1});
        if (Chance(random, 0.5)) {
            plan.restartMs = static_cast<unsigned>(Uniform(random, 1000, 1800));
        }
    }
    plan.staysUnplugged = Chance(random, 0.15);
    return plan;
}

std::string SoakPlan::Describe() const {
    char text[512];
    const char* opName = op == SoakOp::kTicks ? "ticks" : op == SoakOp::kReset ? "reset" : "update";
    std::string description;
    if (op == SoakOp::kUpdate) {
        std::snprintf(
            text, sizeof text,
            "update of %zu data bytes (%d chunks), version %u, serial %u%s%s, answer %s%s",
            dataSize, Chunks(), version, serialNumber, wrongProduct ? ", wrong product" : "",
            wrongType ? ", wrong type" : "", answerYes ? "Yes" : "No",
            startInApplication ? ", controller in its application" : "");
    } else if (op == SoakOp::kTicks) {
        std::snprintf(text, sizeof text, "%s x%d", opName, ticks);
    } else {
        std::snprintf(text, sizeof text, "%s", opName);
    }
    description = text;
    std::snprintf(text, sizeof text,
                  "; restart %u ms, idle start %u ms, answers after %u polls/%u ms", restartMs,
                  idleStartMs, answerPolls, answerMs);
    description += text;
    for (const SoakFault& fault : faults) {
        std::snprintf(text, sizeof text, "; fault %s on 0x%02X skip %d count %d",
                      FaultName(fault.kind), fault.commandByte, fault.skip, fault.count);
        description += text;
    }
    if (unplugAfterChunks > 0) {
        description += "; unplug after chunk " + std::to_string(unplugAfterChunks);
    }
    if (startOtherVersion) {
        description += "; starts another version";
    }
    if (unplugAtWait >= 0) {
        description += "; unplug at wait " + std::to_string(unplugAtWait) + ", plug in at " +
                       (replugAtWait >= 0 ? "wait " + std::to_string(replugAtWait) : "the end");
    }
    if (unplugAfterFailedPoll) {
        description += "; unplug after a failed poll";
    }
    if (timedUnplugMs >= 0) {
        std::snprintf(text, sizeof text, "; unplug after %.0f ms", timedUnplugMs);
        description += text;
        if (timedReplugMs >= 0) {
            std::snprintf(text, sizeof text, ", plug in %.0f ms later", timedReplugMs);
            description += text;
        }
    }
    if (staysUnplugged) {
        description += "; stays unplugged";
    }
    return description;
}

double SoakPlan::BoundMs() const {
    // One exchange: the pause, then the answer or the deadline.
    const double exchange = kChunkPauseMs + std::min<double>(answerMs, kDeadlineMs) + 10;
    double bound = 0;
    switch (op) {
        case SoakOp::kTicks:
            bound = ticks * (kTickMs + kReadAttempts * exchange);
            break;
        case SoakOp::kReset:
            bound = exchange;
            break;
        case SoakOp::kUpdate:
            bound = (kReadAttempts + 1 + Chunks()) * exchange;
            // A controller in its application, or one that is taken for it.
            bound += kReconnectWaitMs + kPollsInReconnectWait * kReadAttempts * exchange;
            // The check of the new firmware.
            bound += kCheckBoundMs + kPollsInCheck * kReadAttempts * exchange;
            break;
    }
    // Answers that never come: each costs the deadline once.
    for (const SoakFault& fault : faults) {
        if (!CostsTheDeadline(fault.kind)) {
            continue;
        }
        const int times = fault.count >= 0       ? fault.count
                          : op == SoakOp::kTicks ? ticks * kReadAttempts
                                                 : kReadAttempts + 1;
        bound += times * kDeadlineMs;
    }
    // A controller restarting (after a refusal or a reset) does not answer.
    bound += kReadAttempts * kDeadlineMs;
    return bound;
}
