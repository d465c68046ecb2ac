/*
 * Passes an operation's reads and writes to the link, restarting the monitor's hold-off before
 * handing each one over. ReadDeviceInfo builds on ReadDeviceInfoAgain and adds only the log
 * output, while both firmware writers share one command byte. Link results go back to the caller
 * unchanged, and the caller decides what to show.
 */
#include "device/controller_commands.h"

#include "base/text_format.h"
#include "device/connection.h"
#include "link/commands.h"
#include "link/exchange.h"
#include "texts/language.h"
#include "ui/shell.h"

namespace {
constexpr uint8_t kWriteFirmwareCommand = 2;
}  // namespace

LinkResult ReadDeviceInfo(DeviceInfo& info) {
    const LinkResult r = ReadDeviceInfoAgain(info);
    if (r != LinkResult::kOk) {
        return r;
    }
    // Reached only after a successful read, so a failed one leaves the earlier log lines standing.
    CurrentShell().ClearLogLines();
    LogLine("%s", SelectText(kTextBannerDevice));
    PrintDeviceInfo(info);
    return LinkResult::kOk;
}

LinkResult ReadDeviceInfoAgain(DeviceInfo& info) {
    HoldOffMonitor();
    return ReadDeviceInfoRecord(info);
}

std::string ReadFailureText(LinkResult r) {
    return FormatText(SelectText(kTextReadConfigError), LinkResultText(r).c_str());
}

LinkResult WriteControllerCommand(uint8_t command, uint16_t offset, std::span<const uint8_t> data) {
    HoldOffMonitor();
    return WriteCommand(command, offset, data);
}

LinkResult WriteFirstFirmwareChunk(std::span<const uint8_t> chunk) {
    HoldOffMonitor();
    return WriteCommandUnforgiving(kWriteFirmwareCommand, 0, chunk, ExchangeKind::kFirmwareWrite);
}

LinkResult WriteFirmwareData(uint16_t startOffset, std::span<const uint8_t> data,
                             std::size_t chunkSize,
                             const std::function<void(int32_t)>& chunkWritten) {
    // Every chunk is a command of its own: the hold-off starts again after each.
    HoldOffMonitor();
    return WriteBlock(kWriteFirmwareCommand, startOffset, data, chunkSize,
                      ExchangeKind::kFirmwareWrite, [&chunkWritten](std::size_t written) {
                          // Calling an empty std::function would throw, so a caller that wants no
                          // progress may pass one.
                          if (chunkWritten) {
                              chunkWritten(static_cast<int32_t>(written));
                          }
                          // Sets the count back to 10 ticks instead of adding to it, so a long
                          // write does not pile up silence.
                          HoldOffMonitor();
                      });
}
