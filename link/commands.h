// Read and write commands, chunked block writes and the monitor's hold-off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "link/result.h"
#include "link/write_tally.h"

// One read attempt of `command` at `offset`: `destination` is zeroed, then
// gets as many answered bytes as fit. No retry, no hold-off.
[[nodiscard]] LinkResult LinkRead(uint8_t command, uint16_t offset, std::span<uint8_t> destination);
// One write attempt of `data` (at most 32 bytes), answered by a status. No
// retry, no hold-off; a failure the exchange forgave counts as success.
[[nodiscard]] LinkResult LinkWrite(uint8_t command, uint16_t offset, std::span<const uint8_t> data);
// LinkRead with the hold-off set, and one retry: two attempts at most.
[[nodiscard]] LinkResult ReadCommand(uint8_t command, uint16_t offset,
                                     std::span<uint8_t> destination);
// LinkWrite with the hold-off set; no retry, forgiving as LinkWrite.
[[nodiscard]] LinkResult WriteCommand(uint8_t command, uint16_t offset,
                                      std::span<const uint8_t> data);
// WriteCommand for a caller that must know the write was acknowledged: a
// failure the exchange forgave comes back as the failure it was.
[[nodiscard]] LinkResult WriteCommandUnforgiving(uint8_t command, uint16_t offset,
                                                 std::span<const uint8_t> data);
// `data` as WriteCommands of `chunkSize` (1 to 32) bytes from `startOffset`,
// the gauge stepped after each; stops at the first failure. Empty data is
// one empty write. kBadParameters when a chunk would start past 65535.
// Every chunk counted as written goes into the write tally, and a forgiven
// one is also noted there and, with the exchange log on, in the log.
[[nodiscard]] LinkResult WriteBlock(uint8_t command, uint16_t startOffset,
                                    std::span<const uint8_t> data, std::size_t chunkSize);

// The tally of block writes since it was last cleared (an update clears it
// before its first write).
void ClearWriteTally();
const WriteTally& CurrentWriteTally();

// Monitor ticks still to skip; every command sets it to 10.
int32_t LinkHoldOff();
void SetLinkHoldOff(int32_t ticks);
