// The hash chain that makes a history tamper-evident: every record's hash covers its canonical
// content and the hash of the record before it in the same file. Changing, removing or inserting
// a record breaks the chain from there on.
#pragma once

#include <optional>
#include <string>

#include "history/Record.h"

namespace history {

// The record's content as one canonical text (sorted JSON keys, every stored field but the row
// id and the hash itself, previousHash included): what the hash covers.
std::string CanonicalContent(const Record& record);
// Hex SHA-256 of CanonicalContent.
std::string ContentHash(const Record& record);

// Checks records in the order they were appended, one at a time.
class ChainCheck {
public:
    // Nothing while the chain holds; else what is wrong with this record.
    std::optional<std::string> Next(const Record& record);
    size_t checked() const { return checked_; }

private:
    std::string previous_;
    size_t checked_ = 0;
};

}  // namespace history
