// A record of the history as a person scans it (one line) and as a table
// for a program (a CSV row under its header).
#pragma once

#include <string>

#include "device/update_record.h"

// The CSV table's first line: one column a field of the record.
extern const char* const kRecordCsvHeader;

// The record's row of the CSV table; a field that holds a comma, a quote or
// a line end is quoted.
std::string RecordCsvLine(const UpdateRecord& record);

// Date, controller serial, from → to, file, outcome (in the language in force).
std::string RecordLine(const UpdateRecord& record);
