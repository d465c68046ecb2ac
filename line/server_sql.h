// The line's server's tables as SQL: their creation, a record's columns in
// the order of the insert's parameters and of the select's results, and a
// reading's WHERE clause with its parameters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/update_record.h"
#include "history/history_store.h"

// 1: the local history's columns (schema 4) plus the station, the bay, the
// attempt and the start as a number, and the view touchflash_units.
inline constexpr int kServerSchemaVersion = 1;

// Creates the tables of an empty database, in the transaction of its caller.
extern const char* const kCreateServerSchema;

// The record's columns, comma-separated, as the select and insert name them.
std::string ServerColumnList();
int ServerColumnCount();
// The record's values as the insert's text parameters, in ServerColumnList's
// order; `nulls[i]` true where the value is NULL.
void RecordParameters(const UpdateRecord& record, std::vector<std::string>& values,
                      std::vector<bool>& nulls);
// A record from the select's row: the text of each column in
// ServerColumnList's order, nullptr for NULL.
UpdateRecord RecordFromRow(const std::vector<const char*>& fields);

// " WHERE ..." of `query` with its parameters appended to `parameters` ($1
// onwards); empty without a filter. `extra`: one more term, or empty.
std::string ServerWhereClause(const HistoryQuery& query, std::vector<std::string>& parameters,
                              const std::string& extra = {});
// The unit of a record (its serial after the update, else before), as SQL.
extern const char* const kServerUnitKey;
// Whether a record passed, as SQL.
extern const char* const kServerPassed;
// The order of a unit's records for the summary: by their start, a number.
extern const char* const kServerUnitOrder;
