// Records of the older schemas, which kept the link's internal result and no
// exit code: their code and outcome, their meaning kept.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/update_record.h"

// The exit code of a record written before records had one: an update's by
// its link result; a skipped controller's 0; a controller a station did not
// update by the reason its English text gives (stopped, an older file, a file
// for another controller, the bridge unreachable), else a link failure.
int32_t CodeOfOlderRecord(RecordKind kind, LinkResult result, const std::string& resultText);

// The forgiven writes as a database column keeps them (the local history's
// and the line's server's alike): "offset:code" pairs, comma-separated.
std::string ForgivenWritesColumn(const std::vector<ForgivenWrite>& writes);
std::vector<ForgivenWrite> ParseForgivenWritesColumn(std::string_view text);
