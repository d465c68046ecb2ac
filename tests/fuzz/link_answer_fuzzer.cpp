// The link's answer handling: LinkRead and LinkWrite through the run-time
// binding against the virtual controller, which hands back answer reports
// chosen by the fuzzer (or fails the transfer).
//
// Input: up to four operations, each
//   byte   what: bit 0 write (else read); bits 1-3 the transfer: 0-3 the
//          answer below, 4 send fails, 5 short send, 6 poll fails, 7 short
//          poll; bit 4 exchange log on; bit 5 English
//   byte   command, then the offset (2 bytes LE), then a length byte: the
//          destination's size for a read (0-63), the data's for a write (0-47)
//   bytes  a write's data
//   38     the answer report exactly as the bridge hands it over
// Checks: the result is the one the answer calls for (a bad report ID,
// length or checksum never gives 0, except where a firmware write (command 2,
// sent as the device services send it) forgives
// what went wrong after delivery), nothing is written outside the
// destination (guard bytes around it, and AddressSanitizer), a failed read
// leaves the destination all zero, a good one holds exactly the answered
// bytes, the request went out as built, and the link is free afterwards.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "link/clock.h"
#include "link/commands.h"
#include "link/exchange.h"
#include "link/report.h"
#include "sim/sim_control.h"
#include "tests/fuzz/fuzz_shell.h"
#include "texts/language.h"

namespace {

constexpr std::size_t kGuard = 16;
constexpr uint8_t kGuardByte = 0xA5;
constexpr int kMaxOperations = 4;

// Each reading of the clock moves it on, so the 1000 ms deadline for an
// answer passes after a few polls instead of a real second.
uint32_t FastTicks() {
    static uint32_t now = 0;
    now += 64;
    return now;
}

uint8_t ReferenceChecksum(const std::vector<uint8_t>& report) {
    uint8_t value = 0;
    for (std::size_t i = 1; i <= 36; ++i) {
        const uint8_t t = static_cast<uint8_t>(value ^ report[i]);
        value = static_cast<uint8_t>(t << 1);
        if ((t & 0x80) != 0) {
            value ^= 0x21;
        }
    }
    return value;
}

uint16_t OffsetOf(const std::vector<uint8_t>& report) {
    return static_cast<uint16_t>(report[2] | (report[3] << 8));
}

bool IsStatus(uint8_t kind) {
    return kind == 0xFF || kind == 0xFE || kind == 0xFD;
}

int32_t StatusCode(uint8_t kind) {
    return kind == 0xFF ? 0 : kind == 0xFE ? -254 : -253;
}

enum class Transfer { kAnswer, kSendFails, kShortSend, kPollFails, kShortPoll };

Transfer TransferOf(uint8_t what) {
    switch ((what >> 1) & 7) {
        case 4:
            return Transfer::kSendFails;
        case 5:
            return Transfer::kShortSend;
        case 6:
            return Transfer::kPollFails;
        case 7:
            return Transfer::kShortPoll;
        default:
            return Transfer::kAnswer;
    }
}

int FaultOf(Transfer transfer) {
    switch (transfer) {
        case Transfer::kSendFails:
            return SIM_FAULT_SEND_FAILS;
        case Transfer::kShortSend:
            return SIM_FAULT_SHORT_SEND;
        case Transfer::kPollFails:
            return SIM_FAULT_POLL_FAILS;
        case Transfer::kShortPoll:
            return SIM_FAULT_SHORT_POLL;
        default:
            return SIM_FAULT_NONE;
    }
}

// What the exchange leaves in the buffer, and its result, for one request.
struct ExchangeOutcome {
    int32_t result = 0;
    std::vector<uint8_t> buffer;
};

// `forgiving`: the exchange is a firmware write, whose lost answer after
// delivery counts as written.
ExchangeOutcome ExpectedExchange(Transfer transfer, const std::vector<uint8_t>& answer,
                                 bool forgiving) {
    ExchangeOutcome outcome{3, std::vector<uint8_t>(38, 0)};
    outcome.buffer[0] = 1;
    switch (transfer) {
        case Transfer::kSendFails:
        case Transfer::kShortSend:
            return outcome;  // never forgiven: the request did not reach the bridge
        case Transfer::kPollFails:
        case Transfer::kShortPoll:
            break;  // a failed poll leaves the cleared buffer
        case Transfer::kAnswer:
            if (answer[0] != 1) {
                outcome.buffer = answer;  // read whole, then refused for its report ID
            } else if (answer[1] == 0) {
                outcome.result = 5;  // empty until the deadline
            } else {
                outcome.buffer = answer;
                const bool sound = answer[4] <= 32 && ReferenceChecksum(answer) == answer[37];
                outcome.result = sound ? 0 : 3;
            }
            break;
    }
    // Only what went wrong after delivery is forgiven (the sends returned above).
    if (forgiving && outcome.result != 0) {
        outcome.buffer[1] = 0xFF;
        outcome.result = 0;
    }
    return outcome;
}

std::string Describe(bool write, uint8_t command, uint16_t offset, std::size_t length,
                     Transfer transfer, const std::vector<uint8_t>& answer) {
    return std::string(write ? "LinkWrite" : "LinkRead") + " command " + std::to_string(command) +
           " offset " + std::to_string(offset) + " length " + std::to_string(length) +
           " transfer " + std::to_string(static_cast<int>(transfer)) + " answer " +
           HexBytes(answer);
}

// The one report sent, as the trace of the virtual controller holds it.
std::vector<std::vector<uint8_t>> SentReports() {
    std::vector<std::vector<uint8_t>> sent;
    const int count = sim_trace_count();
    for (int i = 0; i < count; ++i) {
        sim_trace_entry entry{};
        if (sim_trace_get(i, &entry) != 0 && entry.direction == SIM_TRACE_SENT) {
            sent.emplace_back(entry.report, entry.report + SIM_REPORT_SIZE);
        }
    }
    return sent;
}

void CheckRequestSent(uint8_t requestByte, uint16_t offset, const std::vector<uint8_t>& data,
                      const std::string& what) {
    const auto sent = SentReports();
    FUZZ_CHECK(sent.size() == 1, std::to_string(sent.size()) + " reports sent: " + what);
    std::vector<uint8_t> expected(38, 0);
    expected[0] = 1;
    expected[1] = requestByte;
    expected[2] = static_cast<uint8_t>(offset);
    expected[3] = static_cast<uint8_t>(offset >> 8);
    expected[4] = static_cast<uint8_t>(data.size());
    std::copy(data.begin(), data.end(), expected.begin() + 5);
    expected[37] = ReferenceChecksum(expected);
    FUZZ_CHECK(sent[0] == expected, "request sent " + HexBytes(sent[0]) + ": " + what);
}

void RunRead(uint8_t command, uint16_t offset, std::size_t length, Transfer transfer,
             const std::vector<uint8_t>& answer) {
    const std::string what = Describe(false, command, offset, length, transfer, answer);
    std::vector<uint8_t> buffer(kGuard + length + kGuard, kGuardByte);
    uint8_t* destination = buffer.data() + kGuard;
    const int32_t result =
        static_cast<int32_t>(LinkRead(command, offset, std::span(destination, length)));

    FUZZ_CHECK(std::all_of(buffer.begin(), buffer.begin() + kGuard,
                           [](uint8_t b) { return b == kGuardByte; }) &&
                   std::all_of(buffer.end() - kGuard, buffer.end(),
                               [](uint8_t b) { return b == kGuardByte; }),
               "written outside the destination: " + what);
    CheckRequestSent(command, offset, {}, what);

    const ExchangeOutcome exchange = ExpectedExchange(transfer, answer, false);
    const std::vector<uint8_t>& got = exchange.buffer;
    int32_t expected = exchange.result;
    std::size_t copied = 0;
    if (expected == 0) {
        if (IsStatus(got[1])) {
            expected = StatusCode(got[1]);
        } else if (got[1] != (command | 0x80) || OffsetOf(got) != offset) {
            expected = 3;
        } else {
            copied = std::min<std::size_t>({length, got[4], 32});
        }
    }
    FUZZ_CHECK(result == expected, "result " + std::to_string(result) + ", expected " +
                                       std::to_string(expected) + ": " + what);
    for (std::size_t i = 0; i < length; ++i) {
        const uint8_t want = i < copied ? got[5 + i] : 0;
        FUZZ_CHECK(destination[i] == want,
                   "destination byte " + std::to_string(i) + " is wrong: " + what);
    }
}

void RunWrite(uint8_t command, uint16_t offset, const std::vector<uint8_t>& data, Transfer transfer,
              const std::vector<uint8_t>& answer) {
    const std::string what = Describe(true, command, offset, data.size(), transfer, answer);
    // Exactly the data's size on the heap: AddressSanitizer catches any read past it.
    std::vector<uint8_t> source(data);
    // Whatever goes out with request byte 0x82 (command 2, and 130 whose
    // write flag is already set) is sent as the device services send it: a
    // firmware write, which the expected exchange below forgives.
    const ExchangeKind kind =
        (command | 0x80) == 0x82 ? ExchangeKind::kFirmwareWrite : ExchangeKind::kCommand;
    const int32_t result = static_cast<int32_t>(LinkWrite(command, offset, source, kind));
    if (data.size() > 32) {
        FUZZ_CHECK(result == -254,
                   "a write of more than 32 bytes gave " + std::to_string(result) + ": " + what);
        FUZZ_CHECK(SentReports().empty(), "a write of more than 32 bytes was sent: " + what);
        return;
    }
    const uint8_t requestByte = static_cast<uint8_t>(command | 0x80);
    CheckRequestSent(requestByte, offset, data, what);

    const ExchangeOutcome exchange =
        ExpectedExchange(transfer, answer, kind == ExchangeKind::kFirmwareWrite);
    const std::vector<uint8_t>& got = exchange.buffer;
    int32_t expected = exchange.result;
    if (expected == 0) {
        if (OffsetOf(got) != offset) {
            expected = 3;
        } else {
            expected = IsStatus(got[1]) ? StatusCode(got[1]) : 3;
        }
    }
    FUZZ_CHECK(result == expected, "result " + std::to_string(result) + ", expected " +
                                       std::to_string(expected) + ": " + what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzShell& shell = InstalledFuzzShell();
    static const bool ready = [] {
        sim_reset();
        SetTickSource(FastTicks);
        return true;
    }();
    (void)ready;

    InputReader input(data, size);
    for (int operation = 0; operation < kMaxOperations && input.Remaining() > 0; ++operation) {
        const uint8_t what = input.Byte();
        const bool write = (what & 0x01) != 0;
        const Transfer transfer = TransferOf(what);
        shell.exchangeLogOn = (what & 0x10) != 0;
        SetLanguageIndex((what & 0x20) != 0 ? kLanguageEnglish : kLanguageRussian);
        const uint8_t command = input.Byte();
        const uint16_t offset = input.Le16();
        const std::size_t length = input.Byte() % (write ? 48 : 64);
        const std::vector<uint8_t> payload =
            write ? input.PaddedBytes(length) : std::vector<uint8_t>{};
        const std::vector<uint8_t> answer = input.PaddedBytes(38);

        sim_clear_faults();
        sim_trace_clear();
        if (transfer == Transfer::kAnswer) {
            sim_queue_raw_answer(0, 0, answer.data());
        } else {
            sim_inject_fault(0, 0, FaultOf(transfer), 0, 1);
        }
        if (write) {
            RunWrite(command, offset, payload, transfer, answer);
        } else {
            RunRead(command, offset, length, transfer, answer);
        }
        FUZZ_CHECK(!LinkBusy(), "the link is still busy after " +
                                    Describe(write, command, offset, length, transfer, answer));
    }
    return 0;
}
