// The controller and the update's record as JSON, for the update's events
// and result and for the history command (a station reads the `device`
// event of its `info` child back); a file's signature and header.
#pragma once

#include <string>

#include "base/json.h"
#include "device/device_info.h"
#include "device/firmware_file.h"
#include "device/firmware_trust.h"
#include "device/update_record.h"

// The controller's fields: name, serial_number, app_version, boot_version,
// mode ("application" or "boot-loader").
JsonObject ControllerJson(const ControllerSnapshot& controller);
// The `device` event: the controller's fields, its product and type codes.
JsonObject DeviceEvent(const DeviceInfo& info);
// Every field of the record.
JsonObject RecordJson(const UpdateRecord& record);
// A file's signature: key_id (null until a signature is read), trusted_comment
// (null unless valid), verdict (SignatureVerdictWord).
JsonObject SignatureJson(const SignatureCheck& signature);
// A firmware file's header as verify's result shows it: path, size, version
// (null without an application), product_code, type_code, serial_number and
// `sha256`.
JsonObject FileJson(const FirmwareImage& image, const std::string& sha256);
