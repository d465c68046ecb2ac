#include "link/exchange_log.h"

#include <algorithm>
#include <cstdio>

#include "link/clock.h"
#include "link/link_internal.h"
#include "settings/shell.h"

namespace {

// Listing stops once a line reaches this length, so that every line fits
// the log's 999-byte limit; a line head is at most 41 characters, so 32
// bytes are always listed whole.
constexpr std::size_t kListingLimit = 996;

// Time of the first line written; kept with its own flag so that a first
// line at tick 0 is still counted from 0.
uint32_t epoch = 0;
bool epochSet = false;

bool IsDeviceInfoRead(uint8_t commandByte) {
    return commandByte == 0x01 || commandByte == 0x81;
}

}  // namespace

std::string FormatExchangeLine(uint32_t elapsedMs, char direction, const LinkReport& report) {
    char head[64];
    std::snprintf(head, sizeof head, "%6u.%03u %c CMD:%02X OFFSET:%04u LEN:%02u",
                  static_cast<unsigned>(elapsedMs / 1000), static_cast<unsigned>(elapsedMs % 1000),
                  direction, static_cast<unsigned>(report[kCommandByte]),
                  static_cast<unsigned>(ReportOffset(report)),
                  static_cast<unsigned>(report[kLengthByte]));
    std::string line = head;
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
    const uint32_t now = TickCount();
    if (!epochSet) {
        epoch = now;
        epochSet = true;
    }
    const std::string line = FormatExchangeLine(now - epoch, direction, report);
    LogLine("%s", line.c_str());
}

void ResetExchangeLogEpoch() {
    epoch = 0;
    epochSet = false;
}
