// The controller and the update's record as JSON, for the update's events
// and result and for the history command.
#pragma once

#include "cli/json.h"
#include "device/device_info.h"
#include "device/update_record.h"

// "1.24"; the application's version 0 is no application and stands as null.
std::string VersionText(uint16_t version);
// The same, or "-" for version 0 (no application).
std::string VersionOrDash(uint16_t version);

// The controller's fields: name, serial_number, app_version, boot_version,
// mode ("application" or "boot-loader").
JsonObject ControllerJson(const ControllerSnapshot& controller);
// The `device` event: the controller's fields, its product and type codes.
JsonObject DeviceEvent(const DeviceInfo& info);
// Every field of the record.
JsonObject RecordJson(const UpdateRecord& record);
