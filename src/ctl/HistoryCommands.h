// The tool's commissioning history: the options every command takes for it (--tag, --note,
// --database), the records of read, write and zero, and the commands history and report.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ctl/TransmitterCommands.h"
#include "history/Record.h"

namespace CLI {
class App;
}
namespace history {
class Recorder;
}

namespace ctl {

struct HistoryOptions {
    std::string tag, note, database;
    std::string since;  // history --since DATE
    bool csv = false;   // history --csv
    bool sync = false;  // history --sync
    std::string output; // report -o FILE
};

// --tag, --note and --database, which every command takes.
void AddRecordOptions(CLI::App& app, HistoryOptions& history);
// The options of history and of report, each on its command.
void AddHistoryOptions(CLI::App& command, HistoryOptions& history);
void AddReportOptions(CLI::App& command, HistoryOptions& history);
// The commands history and report; each returns the exit code and raises ToolError.
int HistoryCommand(const Options& options, const HistoryOptions& history);
int ReportCommand(const Options& options, const HistoryOptions& history);

// Keeps a record of each transmitter's read, write or zero correction. A history that cannot be
// written is reported on stderr; the command's result and exit code stay as they are.
class ToolRecorder {
public:
    // operation: what the records say the command did; nothing keeps no record (info, diff).
    ToolRecorder(std::optional<history::Operation> operation, const HistoryOptions& history);
    ~ToolRecorder();
    bool active() const { return recorder_ != nullptr; }
    // record as the command filled it; error: the failure that ended it ("" when none). Safe to
    // call from the threads of several transmitters at once.
    void Add(history::Record& record, const std::string& error);

private:
    std::optional<history::Operation> operation_;
    HistoryOptions history_;
    std::unique_ptr<history::Recorder> recorder_;
    std::mutex mutex_;
};

}  // namespace ctl
