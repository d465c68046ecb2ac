#include "link/commands.h"

#include <algorithm>
#include <cstring>

#include "link/exchange.h"
#include "link/report.h"
#include "settings/shell.h"

namespace {

// Monitor ticks (200 ms each) to stay quiet after a command.
constexpr int32_t kHoldOffTicks = 10;
constexpr int kReadAttempts = 2;

int32_t holdOff = 0;

LinkReport BuildRequest(uint8_t commandByte, uint16_t offset) {
    LinkReport request{};
    request[kCommandByte] = commandByte;
    SetReportOffset(request, offset);
    return request;
}

}  // namespace

int32_t LinkHoldOff() {
    return holdOff;
}

void SetLinkHoldOff(int32_t ticks) {
    holdOff = ticks;
}

LinkResult LinkRead(uint8_t command, uint16_t offset, uint8_t* destination,
                    std::size_t requestedLength, int32_t& answeredLength) {
    answeredLength = 0;
    if (destination != nullptr && requestedLength != 0) {
        std::memset(destination, 0, requestedLength);
    }
    LinkReport report = BuildRequest(command, offset);
    const LinkResult exchanged = ExchangeReport(report);
    if (exchanged != kLinkOk) {
        return exchanged;
    }
    // A status wins whatever offset it carries.
    LinkResult status = kLinkOk;
    if (DecodeStatus(report, status)) {
        return status;
    }
    if (report[kCommandByte] != (command | kWriteFlag) || ReportOffset(report) != offset) {
        return kLinkCommError;
    }
    const std::size_t answered = report[kLengthByte];
    const std::size_t copied = std::min({requestedLength, answered, kLinkDataSize});
    if (destination != nullptr && copied != 0) {
        std::memcpy(destination, report.data() + kDataByte, copied);
    }
    answeredLength = static_cast<int32_t>(answered);
    return kLinkOk;
}

LinkResult LinkWrite(uint8_t command, uint16_t offset, const uint8_t* data, std::size_t length) {
    if (length > kLinkDataSize) {
        return kLinkBadParameters;
    }
    LinkReport report = BuildRequest(static_cast<uint8_t>(command | kWriteFlag), offset);
    report[kLengthByte] = static_cast<uint8_t>(length);
    if (data != nullptr && length != 0) {
        std::memcpy(report.data() + kDataByte, data, length);
    }
    const LinkResult exchanged = ExchangeReport(report);
    if (exchanged != kLinkOk) {
        return exchanged;
    }
    // A write must get its own offset back before its status counts.
    if (ReportOffset(report) != offset) {
        return kLinkCommError;
    }
    LinkResult status = kLinkOk;
    if (DecodeStatus(report, status)) {
        return status;
    }
    return kLinkCommError;  // a write is answered only by a status
}

LinkResult ReadCommand(uint8_t command, uint16_t offset, uint8_t* destination,
                       std::size_t requestedLength, int32_t& answeredLength) {
    if (holdOff == 0) {
        WaitLinkFree();
    }
    holdOff = kHoldOffTicks;
    LinkResult result = kLinkCommError;
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        result = LinkRead(command, offset, destination, requestedLength, answeredLength);
        if (result == kLinkOk) {
            break;
        }
    }
    return result;
}

LinkResult WriteCommand(uint8_t command, uint16_t offset, const uint8_t* data, std::size_t length) {
    if (holdOff == 0) {
        WaitLinkFree();
    }
    holdOff = kHoldOffTicks;
    return LinkWrite(command, offset, data, length);
}

LinkResult WriteBlock(uint8_t command, uint16_t startOffset, const uint8_t* data,
                      std::size_t totalLength, std::size_t chunkSize) {
    if (chunkSize < 1 || chunkSize > kLinkDataSize) {
        return kLinkBadParameters;
    }
    // Offsets are 16-bit: refuse a block whose last chunk would start past
    // 65535 rather than wrap to offset 0 half way through.
    const std::size_t lastChunkStart =
        totalLength == 0 ? 0 : (totalLength - 1) / chunkSize * chunkSize;
    if (startOffset + lastChunkStart > 0xFFFF) {
        return kLinkBadParameters;
    }
    std::size_t done = 0;
    std::size_t remaining = totalLength;
    do {
        const std::size_t n = std::min(remaining, chunkSize);
        const uint8_t* chunk = data != nullptr ? data + done : nullptr;
        const LinkResult result =
            WriteCommand(command, static_cast<uint16_t>(startOffset + done), chunk, n);
        if (result != kLinkOk) {
            return result;
        }
        CurrentShell().StepProgress(static_cast<int32_t>(n));
        done += n;
        remaining -= n;
    } while (remaining != 0);
    return kLinkOk;
}
