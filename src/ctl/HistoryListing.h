// The history as the tool prints it, one operation at a time as the records stream in: a line
// each, comma-separated values, or a JSON list, so that a history of any length is printed in
// little memory.
#pragma once

#include <iosfwd>
#include <string>

#include "history/Record.h"

namespace ctl {

enum class ListingFormat { Lines, Csv, Json };

class HistoryListing {
public:
    // unit: the display unit's name for the values.
    HistoryListing(std::ostream& out, ListingFormat format, std::string unit);
    void Add(const history::Record& operation);
    // Closes the JSON list.
    void Finish();

private:
    std::ostream& out_;
    ListingFormat format_;
    std::string unit_;
    bool first_ = true;
};

// One line of the history: time, serial, operation, result, who, what changed.
std::string HistoryLine(const history::Record& r, const std::string& unit);

}  // namespace ctl
