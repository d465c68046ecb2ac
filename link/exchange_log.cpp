#include "link/exchange_log.h"

#include <algorithm>
#include <cstdio>

#include "link/clock.h"
#include "link/link_state.h"
#include "ui/shell.h"

namespace {

// Listing stops once a line reaches this length, so that every line fits
// the log's 999-byte limit; a line head is at most 41 characters, so 32
// bytes are always listed whole.
constexpr std::size_t kListingLimit = 996;

bool IsDeviceInfoRead(uint8_t commandByte) {
    return commandByte == 0x01 || commandByte == 0x81;
}

// Milliseconds since the log's first line; the first call starts the count.
uint32_t ElapsedSinceFirstLine() {
    LinkState& link = LinkRunState();
    const uint32_t now = TickCount();
    if (!link.logEpochSet) {
        link.logEpoch = now;
        link.logEpochSet = true;
    }
    return now - link.logEpoch;
}

std::string FormatLineHead(uint32_t elapsedMs, char direction) {
    char head[24];
    std::snprintf(head, sizeof head, "%6u.%03u %c", static_cast<unsigned>(elapsedMs / 1000),
                  static_cast<unsigned>(elapsedMs % 1000), direction);
    return head;
}

}  // namespace

std::string FormatExchangeLine(uint32_t elapsedMs, char direction, const LinkReport& report) {
    char fields[40];
    std::snprintf(fields, sizeof fields, " CMD:%02X OFFSET:%04u LEN:%02u",
                  static_cast<unsigned>(report[kCommandByte]),
                  static_cast<unsigned>(ReportOffset(report)),
                  static_cast<unsigned>(report[kLengthByte]));
    std::string line = FormatLineHead(elapsedMs, direction) + fields;
    const std::size_t length = report[kLengthByte];
    if (length != 0) {
        static constexpr char kHexDigits[] = "0123456789ABCDEF";
        // A length byte above 32 is listed as far as the report holds data.
        const std::size_t listed = std::min(length, kLinkDataSize);
        line += " [";
        for (std::size_t i = 0; i < listed && line.size() < kListingLimit; ++i) {
            const uint8_t byte = report[kDataByte + i];
            line += ' ';
            line += kHexDigits[byte >> 4];
            line += kHexDigits[byte & 0x0F];
        }
        line += " ]";
    }
    return line;
}

void LogExchange(char direction, const LinkReport& report) {
    // The monitor's device-information reads would drown everything else.
    if (IsDeviceInfoRead(report[kCommandByte])) {
        return;
    }
    if (!CurrentShell().ExchangeLogOn()) {
        return;
    }
    const std::string line = FormatExchangeLine(ElapsedSinceFirstLine(), direction, report);
    LogLine("%s", line.c_str());
}

std::string FormatHidErrorLine(uint32_t elapsedMs, const std::string& text) {
    return FormatLineHead(elapsedMs, kDirectionFailed) + " " + text;
}

void LogHidError(const std::string& text) {
    if (text.empty() || !CurrentShell().ExchangeLogOn()) {
        return;
    }
    const std::string line = FormatHidErrorLine(ElapsedSinceFirstLine(), text);
    LogLine("%s", line.c_str());
}
