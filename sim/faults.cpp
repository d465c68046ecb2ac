#include "sim/faults.h"

#include <fstream>
#include <string>
#include <utility>

#include "sim/sim_control.h"

namespace sim {

namespace {

// An answer byte that belongs to no request of this kind, and is neither a
// status nor "nothing yet".
uint8_t ForeignAnswerByte(uint8_t requestByte) {
    // Bit 7 set marks a write request.
    if (requestByte & 0x80) {
        // A write is answered only by a status; a data answer is foreign.
        return requestByte < kAnswerFailed ? requestByte : 0x81;
    }
    // Takes the next command number with bit 7 set: 0x05 gives 0x86, and 0x7F wraps to 0x80.
    const uint8_t other = static_cast<uint8_t>((((requestByte & 0x7F) + 1) & 0x7F) | 0x80);
    return other < kAnswerFailed ? other : 0x81;
}

}  // namespace

void FaultList::Add(uint8_t commandByte, int fault, int skip, int count) {
    if (fault == SIM_FAULT_NONE || count == 0) {
        return;
    }
    // A negative skip becomes 0, and a negative count becomes -1, which Pick never counts down.
    rules_.push_back(Rule{commandByte, fault, skip < 0 ? 0 : skip, count < 0 ? -1 : count});
}

void FaultList::LimitRuns(int runs, std::string countFile) {
    runLimit_ = runs < 0 ? 0 : runs;
    runCountFile_ = std::move(countFile);
    runMeets_ = -1;
}

bool FaultList::RunMeetsFaults() {
    if (runLimit_ == 0 || runCountFile_.empty()) {
        return true;
    }
    if (runMeets_ < 0) {
        int runs = 0;
        std::ifstream in(runCountFile_);
        for (std::string line; std::getline(in, line);) {
            ++runs;
        }
        runMeets_ = runs < runLimit_ ? 1 : 0;
        if (runMeets_ == 1) {
            std::ofstream(runCountFile_, std::ios::app) << "run\n";
        }
    }
    return runMeets_ == 1;
}

int FaultList::Pick(uint8_t requestByte) {
    int picked = SIM_FAULT_NONE;
    for (Rule& rule : rules_) {
        if (rule.commandByte != 0 && rule.commandByte != requestByte) {
            continue;
        }
        if (rule.skip > 0) {
            --rule.skip;
        } else if (rule.count != 0 && picked == SIM_FAULT_NONE) {
            picked = rule.fault;
            if (rule.count > 0) {
                --rule.count;
            }
        }
    }
    return picked != SIM_FAULT_NONE && RunMeetsFaults() ? picked : SIM_FAULT_NONE;
}

Report FaultyAnswer(int fault, const Report& request, const Report& shape) {
    Report answer = shape;
    switch (fault) {
        case SIM_FAULT_BAD_CHECKSUM:
            // XOR with a nonzero value is sure to change the byte. Returning here bypasses
            // SealReport, so the altered checksum stays as it is.
            answer[kChecksumAt] ^= 0x5A;
            return answer;
        case SIM_FAULT_LENGTH_33:
            answer[kLengthAt] = 33;
            break;
        case SIM_FAULT_WRONG_OFFSET:
            // The cast wraps offset 0xFFFF to 0.
            SetReportOffset(answer, static_cast<uint16_t>(ReportOffset(request) + 1));
            break;
        case SIM_FAULT_WRONG_COMMAND:
            answer[kCommandAt] = ForeignAnswerByte(request[kCommandAt]);
            break;
        case SIM_FAULT_STATUS_FE:
            return StatusAnswer(request, kAnswerBadParameters);
        case SIM_FAULT_STATUS_FD:
            return StatusAnswer(request, kAnswerFailed);
        case SIM_FAULT_BAD_REPORT_ID:
            answer[0] = 2;
            return answer;
        default:
            break;
    }
    SealReport(answer);
    return answer;
}

}  // namespace sim
