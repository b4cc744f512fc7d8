// The records read as operations: a started record joined with its ended record (a start
// without an end reads Result::Unknown, "interrupted — outcome unknown"), annotations applied
// to the record they annotate, newest first. Streams: what it holds back is only the ends and
// annotations still waiting for their records, so a history of any length folds in little memory.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "history/Record.h"

namespace history {

class OperationFolder {
public:
    // emit gets each operation, newest first; it returns false to stop.
    explicit OperationFolder(std::function<bool(Record&)> emit) : emit_(std::move(emit)) {}
    // The next stored record, newest first; false once emit asked to stop.
    bool Push(Record record);
    // The end of the records: ends whose start lies outside them are given out as they are.
    void Finish();

private:
    bool Emit(Record& record);

    std::function<bool(Record&)> emit_;
    std::map<std::string, Record> ends_;                          // by their started record's uid
    std::map<std::string, std::vector<Annotation>> annotations_;  // by the annotated uid, newest first
    bool stopped_ = false;
};

// The same over a whole list (newest first).
std::vector<Record> FoldOperations(std::vector<Record> newestFirst);

}  // namespace history
