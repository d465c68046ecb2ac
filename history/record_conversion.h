// Records of the older schemas, which kept the link's internal result and no
// exit code: their code and outcome, their meaning kept.
#pragma once

#include <cstdint>
#include <string>

#include "device/update_record.h"

// The exit code of a record written before records had one: an update's by
// its link result; a skipped controller's 0; a controller a station did not
// update by the reason its English text gives (stopped, an older file, a file
// for another controller, the bridge unreachable), else a link failure.
int32_t CodeOfOlderRecord(RecordKind kind, LinkResult result, const std::string& resultText);
