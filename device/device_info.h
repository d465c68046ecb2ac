// The controller's own description, as it answers read command 1:
//  bytes 0-1 appVersion (LE), 2-5 serialNumber (LE), 6-7 bootVersion (LE),
//  8 productCode, 9 typeCode, 10-32 name (zero-terminated; byte 32 always 0).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "link/result.h"

inline constexpr std::size_t kDeviceInfoSize = 33;
inline constexpr const char* kApplicationSignature = "QOR-ZUMEK-APPL";

using DeviceInfo = std::array<uint8_t, kDeviceInfoSize>;

uint16_t InfoAppVersion(const DeviceInfo& info);
uint32_t InfoSerialNumber(const DeviceInfo& info);
uint16_t InfoBootVersion(const DeviceInfo& info);
uint8_t InfoProductCode(const DeviceInfo& info);
uint8_t InfoTypeCode(const DeviceInfo& info);
// The raw name bytes up to the first zero (compared with the signature).
std::string InfoRawName(const DeviceInfo& info);
// The name as shown: printable ASCII as is, 0x80-0xFF as Windows-1251, control
// characters as '?'; UTF-8.
std::string InfoDisplayName(const DeviceInfo& info);

// The device information with these fields, the name's bytes as given (at
// most 22 of them): the controller as another process read it.
DeviceInfo MakeDeviceInfo(uint16_t appVersion, uint32_t serialNumber, uint16_t bootVersion,
                          uint8_t productCode, uint8_t typeCode, const std::string& name);

void PrintDeviceInfo(const DeviceInfo& info);
// Reads the controller's device information, nothing logged and the monitor
// not held off (the monitor's polls; an operation reads with ReadDeviceInfo,
// device/controller_commands.h).
LinkResult ReadDeviceInfoRecord(DeviceInfo& info);
