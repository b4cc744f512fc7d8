// The tool's commissioning history: the options every command takes for it (--tag, --note,
// --database), the records of read, write and zero, and the commands history and report.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ctl/TransmitterCommands.h"
#include "history/HistoryStore.h"
#include "history/Record.h"

namespace CLI {
class App;
}

namespace ctl {

struct HistoryOptions {
    std::string tag, note, database;
    bool noRecord = false;     // --no-record
    double plantWait = 2;      // --plant-wait SECONDS at the end for the plant database
    bool verify = false;       // history --verify
    std::string backup;        // history --backup FILE
    std::string since;  // history --since DATE
    bool csv = false;   // history --csv
    bool sync = false;  // history --sync
    std::string output; // report -o FILE
};

// --tag, --note, --database, --no-record and --plant-wait, which every command takes.
void AddRecordOptions(CLI::App& app, HistoryOptions& history);
// The options of history and of report, each on its command.
void AddHistoryOptions(CLI::App& command, HistoryOptions& history);
void AddReportOptions(CLI::App& command, HistoryOptions& history);
// The commands history and report; each returns the exit code and raises ToolError.
int HistoryCommand(const Options& options, const HistoryOptions& history);
// history --verify: the local chain, and with a plant database that it holds every record
// unchanged; exit 1 naming the first record that differs.
int VerifyHistory(const std::string& database);
// The local history as the tool opens it to read; raises ToolError (exit 3) when it cannot.
std::unique_ptr<history::HistoryStore> OpenLocalHistory();
int ReportCommand(const Options& options, const HistoryOptions& history);

}  // namespace ctl
