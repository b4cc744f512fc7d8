// The records as rows of the plant's table kd4410_records: every stored field of a record has a
// column of its own, and what is read back is the record as sent, every float to the bit (so that
// its content hash, computed again from the row, is the one the bench computed).
#pragma once

#include <libpq-fe.h>

#include <string>

#include <nlohmann/json.hpp>

#include "history/Record.h"

namespace history {

// The columns RecordFromRow reads, in its order, for "SELECT <these> FROM kd4410_records".
const std::string& RecordColumns();
// Inserts the records of $1 (a JSON array of RowJson) that the table does not hold yet.
const std::string& InsertRecords();

// One record for InsertRecords.
nlohmann::json RowJson(const Record& record);
// The record of row; throws std::exception on a row that is not a record.
Record RecordFromRow(const PGresult* result, int row);

// A time in milliseconds since 1970 as a timestamptz, exactly: SQL around the expression ms.
std::string TimeFromMilliseconds(const std::string& ms);

}  // namespace history
