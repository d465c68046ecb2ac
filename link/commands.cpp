/*
 * Turns commands into link reports, passes each through ExchangeReport and judges the answer that
 * comes back in the same buffer. Reads go through LinkRead, which ReadCommand repeats after a
 * failure. Writes all go through WriteOnce, and its callers differ in what they do with a forgiven
 * failure: LinkWrite drops it, WriteCommandUnforgiving returns it, WriteChunk records it. Only the
 * chunks of WriteBlock reach the tally in the link's run state, so the tally has to be cleared
 * before the blocks it is to describe.
 */
#include "link/commands.h"

#include <algorithm>

#include "link/exchange.h"
#include "link/link_state.h"
#include "link/report.h"
#include "texts/language.h"
#include "ui/shell.h"

namespace {

constexpr int kReadAttempts = 2;

// The report starts zeroed, so a read goes out with length 0; the exchange adds the report ID and
// checksum.
LinkReport BuildRequest(uint8_t commandByte, uint16_t offset) {
    LinkReport request{};
    request[kCommandByte] = commandByte;
    SetReportOffset(request, offset);
    return request;
}

// One write attempt, with what its exchange forgave.
ExchangeResult WriteOnce(uint8_t command, uint16_t offset, std::span<const uint8_t> data,
                         ExchangeKind kind) {
    // Refused before anything is sent; a longer span would also overrun the report's data area in
    // the copy below.
    if (data.size() > kLinkDataSize) {
        return {LinkResult::kBadParameters};
    }
    LinkReport report = BuildRequest(static_cast<uint8_t>(command | kWriteFlag), offset);
    report[kLengthByte] = static_cast<uint8_t>(data.size());
    std::copy(data.begin(), data.end(), report.begin() + kDataByte);
    const ExchangeResult exchanged = ExchangeReport(report, kind);
    if (exchanged.result != LinkResult::kOk) {
        return exchanged;
    }
    // A write must get its own offset back before its status counts.
    if (ReportOffset(report) != offset) {
        return {LinkResult::kCommError, exchanged.forgiven};
    }
    LinkResult status = LinkResult::kOk;
    if (DecodeStatus(report, status)) {
        return {status, exchanged.forgiven};
    }
    return {LinkResult::kCommError, exchanged.forgiven};  // a write is answered only by a status
}

// One chunk of a block. A lost answer the rule forgave is said: the
// controller may never have stored the chunk, and whoever reads the log or
// the update's record should know it was taken on trust.
LinkResult WriteChunk(uint8_t command, uint16_t offset, std::span<const uint8_t> chunk,
                      ExchangeKind kind) {
    const ExchangeResult written = WriteOnce(command, offset, chunk, kind);
    if (written.result != LinkResult::kOk) {
        return written.result;
    }
    WriteTally& tally = LinkRunState().writeTally;
    // Forgiven chunks count here too, so the total can include bytes no answer confirmed.
    tally.bytesWritten += static_cast<uint32_t>(chunk.size());
    if (written.forgiven != LinkResult::kOk) {
        tally.forgiven.push_back({offset, written.forgiven});
        if (CurrentShell().ExchangeLogOn()) {
            LogLine(SelectText(kTextForgivenWrite), static_cast<unsigned>(offset),
                    LinkResultText(written.forgiven).c_str());
        }
    }
    return LinkResult::kOk;
}

}  // namespace

void ClearWriteTally() {
    LinkRunState().writeTally = WriteTally{};
}

const WriteTally& CurrentWriteTally() {
    return LinkRunState().writeTally;
}

LinkResult LinkRead(uint8_t command, uint16_t offset, std::span<uint8_t> destination) {
    // Zeroed first, so a failed or short read leaves no old bytes for the caller to take as an
    // answer.
    std::fill(destination.begin(), destination.end(), uint8_t{0});
    LinkReport report = BuildRequest(command, offset);
    const LinkResult exchanged = ExchangeReport(report).result;
    if (exchanged != LinkResult::kOk) {
        return exchanged;
    }
    // A status wins whatever offset it carries.
    LinkResult status = LinkResult::kOk;
    // This covers the success status as well: the read then returns kOk with the destination still
    // all zero.
    if (DecodeStatus(report, status)) {
        return status;
    }
    // A data answer repeats the command with the write flag set and the offset asked for; bytes
    // for another offset are refused.
    if (report[kCommandByte] != (command | kWriteFlag) || ReportOffset(report) != offset) {
        return LinkResult::kCommError;
    }
    const std::size_t answered = report[kLengthByte];
    // With a 4-byte destination, an answer of 32 bytes gives 4; an answer of 2 gives 2 and leaves
    // the rest zero.
    const std::size_t copied = std::min({destination.size(), answered, kLinkDataSize});
    std::copy_n(report.begin() + kDataByte, copied, destination.begin());
    return LinkResult::kOk;
}

LinkResult LinkWrite(uint8_t command, uint16_t offset, std::span<const uint8_t> data,
                     ExchangeKind kind) {
    return WriteOnce(command, offset, data, kind).result;
}

LinkResult ReadCommand(uint8_t command, uint16_t offset, std::span<uint8_t> destination) {
    LinkResult result = LinkResult::kCommError;
    // Any failure is tried again, a refusing status included; the caller sees the result of the
    // last attempt.
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        result = LinkRead(command, offset, destination);
        if (result == LinkResult::kOk) {
            break;
        }
    }
    return result;
}

LinkResult WriteCommand(uint8_t command, uint16_t offset, std::span<const uint8_t> data,
                        ExchangeKind kind) {
    return LinkWrite(command, offset, data, kind);
}

LinkResult WriteCommandUnforgiving(uint8_t command, uint16_t offset, std::span<const uint8_t> data,
                                   ExchangeKind kind) {
    const ExchangeResult written = WriteOnce(command, offset, data, kind);
    // `forgiven` is kOk when nothing was forgiven, so a plain success passes through unchanged.
    return written.result != LinkResult::kOk ? written.result : written.forgiven;
}

LinkResult WriteBlock(uint8_t command, uint16_t startOffset, std::span<const uint8_t> data,
                      std::size_t chunkSize, ExchangeKind kind, const ChunkWritten& chunkWritten) {
    // A chunk size of 0 would divide by zero below.
    if (chunkSize < 1 || chunkSize > kLinkDataSize) {
        return LinkResult::kBadParameters;
    }
    // Offsets are 16-bit: refuse a block whose last chunk would start past
    // 65535 rather than wrap to offset 0 half way through.
    const std::size_t totalLength = data.size();
    // For example, 100 bytes in chunks of 32 give 99 / 32 * 32 = 96, so a start offset of 65439 is
    // the highest accepted.
    const std::size_t lastChunkStart =
        totalLength == 0 ? 0 : (totalLength - 1) / chunkSize * chunkSize;
    if (startOffset + lastChunkStart > 0xFFFF) {
        return LinkResult::kBadParameters;
    }
    std::size_t done = 0;
    // The test comes last so that empty data still sends its one write. The chunk length is capped
    // at what is left, so `done` lands exactly on the total.
    do {
        const std::span<const uint8_t> chunk =
            data.subspan(done, std::min(totalLength - done, chunkSize));
        const LinkResult result =
            WriteChunk(command, static_cast<uint16_t>(startOffset + done), chunk, kind);
        // Chunks before the failed one stay written and tallied; nothing is rolled back.
        if (result != LinkResult::kOk) {
            return result;
        }
        // Gets the size of this chunk, not the running total, and may be left empty.
        if (chunkWritten) {
            chunkWritten(chunk.size());
        }
        done += chunk.size();
    } while (done != totalLength);
    return LinkResult::kOk;
}
