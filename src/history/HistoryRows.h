// A record as a row of the local history's table: the columns in the order they are bound and
// read, so that the two never drift apart.
#pragma once

#include <string>

#include "history/Record.h"
#include "history/SqliteStatement.h"

namespace history::sqlite {

// Every stored column but the id, in the order BindRecord binds them (1..) and ReadRecord reads
// them (after the id, as "SELECT id, " + Columns gives them).
extern const char* const Columns;
// INSERT INTO records (Columns) VALUES (?, ...).
extern const std::string Insert;

void BindRecord(Statement& s, const Record& r);
Record ReadRecord(const Statement& s);

}  // namespace history::sqlite
