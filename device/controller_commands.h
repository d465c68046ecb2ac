// The controller's commands as the device services send them over the link.
// What a command means to the controller is known here, not in the link:
// every command holds the connection monitor off first (the controller is
// left alone for a while after it, see connection.h), whatever its result,
// and command 2 is a firmware write (the link waits out the controller's
// pause before it and forgives what went wrong after its delivery).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "device/device_info.h"
#include "link/result.h"

// The device information (read command 1) for an operation; once read, it
// replaces the log with its banner and lines.
[[nodiscard]] LinkResult ReadDeviceInfo(DeviceInfo& info);
// The same read, the log left as it is: for an operation that has shown the
// controller already.
[[nodiscard]] LinkResult ReadDeviceInfoAgain(DeviceInfo& info);
// What tells that a read of the device information failed with `r`.
std::string ReadFailureText(LinkResult r);
// A write command that is no firmware write; no retry.
[[nodiscard]] LinkResult WriteControllerCommand(uint8_t command, uint16_t offset,
                                                std::span<const uint8_t> data);
// One firmware write at offset 0 for a caller that must know it was
// acknowledged: a failure the link forgave comes back as the failure it was.
[[nodiscard]] LinkResult WriteFirstFirmwareChunk(std::span<const uint8_t> chunk);
// `data` as firmware writes of `chunkSize` bytes from `startOffset`; after
// each written chunk `chunkWritten` gets its size. Stops at the first failure.
[[nodiscard]] LinkResult WriteFirmwareData(uint16_t startOffset, std::span<const uint8_t> data,
                                           std::size_t chunkSize,
                                           const std::function<void(int32_t)>& chunkWritten);
