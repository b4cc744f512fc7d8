// The tool's records of read, write and zero. A change is recorded twice: a started record kept
// durably before the first frame that changes the transmitter (when it cannot be kept, nothing
// is changed), and an ended record with the outcome. A record that cannot be kept makes the
// unit's exit 5; the plant database is left to the recorder's sender and given a short, bounded
// time at the end.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ctl/HistoryCommands.h"
#include "history/Record.h"

namespace history {
class Recorder;
}

namespace ctl {

class ToolRecorder {
public:
    // operation: what the records say the command did; nothing keeps no record (info, diff).
    ToolRecorder(std::optional<history::Operation> operation, const HistoryOptions& history);
    // Gives the plant database at most --plant-wait, then says on stderr what it has not taken.
    ~ToolRecorder();
    bool active() const { return recorder_ != nullptr; }

    // Each is safe from the threads of several transmitters at once and returns "" or why the
    // record was not kept. error: the failure that ended the command ("" when none); code: its exit.
    std::string Whole(history::Record& record, const std::string& error, int code);
    std::string Begin(history::Record& started);
    std::string End(const history::Record& started, history::Record& outcome, const std::string& error, int code);

private:
    void Fill(history::Record& record, const std::string& error, int code) const;

    std::optional<history::Operation> operation_;
    HistoryOptions history_;
    std::unique_ptr<history::Recorder> recorder_;
};

}  // namespace ctl
