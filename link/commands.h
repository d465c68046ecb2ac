// Read and write commands, chunked block writes and the monitor's hold-off.
#pragma once

#include <cstddef>
#include <cstdint>

#include "result.h"

LinkResult LinkRead(uint8_t command, uint16_t offset, uint8_t* destination,
                    std::size_t requestedLength, int32_t& answeredLength);
LinkResult LinkWrite(uint8_t command, uint16_t offset, const uint8_t* data, std::size_t length);
LinkResult ReadCommand(uint8_t command, uint16_t offset, uint8_t* destination,
                       std::size_t requestedLength, int32_t& answeredLength);
LinkResult WriteCommand(uint8_t command, uint16_t offset, const uint8_t* data, std::size_t length);
LinkResult WriteBlock(uint8_t command, uint16_t startOffset, const uint8_t* data,
                      std::size_t totalLength, std::size_t chunkSize);

// Monitor ticks still to skip; every command sets it to 10.
int32_t LinkHoldOff();
void SetLinkHoldOff(int32_t ticks);
