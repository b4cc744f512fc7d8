/*
 * Carries out the history and report commands and registers the CLI11 options they share with the
 * record-keeping. HistoryCommand picks one mode from its flags: sending the local history to the
 * plant database, verifying, backing up, or listing records through an operation folder into a
 * HistoryListing. The listing reads from the plant database when one is named and from the local
 * history otherwise. ReportCommand works out a set of serial numbers, queries the local history
 * for each, and hands the chosen content to a renderer loaded at run time from a module beside the
 * executable. Failures are raised as ToolError carrying the exit code of their kind.
 */
#include "ctl/HistoryCommands.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <set>

#include "ctl/ChosenTransmitters.h"
#include "ctl/HistoryListing.h"
#include "ctl/ToolError.h"
#include "ctl/Values.h"
#include "files/Settings.h"
#include "history/Operations.h"
#include "history/Report.h"
#include "history/RecordJson.h"
#include "history/Recorder.h"
#include "platform/DynamicLibrary.h"
#include "platform/Folders.h"
#include "platform/Paths.h"

namespace ctl {

std::unique_ptr<history::HistoryStore> OpenLocalHistory() {
    std::string error;
    std::unique_ptr<history::HistoryStore> store = history::HistoryStore::Open(history::HistoryStore::DefaultPath(), error);
    // ExitNoAccess, with the store's own reason for not opening.
    if (!store) throw ToolError(ExitNoAccess, error);
    return store;
}

int HistoryCommand(const Options& options, const HistoryOptions& h) {
    if (options.json && h.csv) throw ToolError(ExitUsage, "choose --json or --csv, not both");
    // Also when one was written before the command name and the other after it.
    if (int(h.sync) + int(h.csv) + int(h.verify) + int(!h.backup.empty()) > 1)
        throw ToolError(ExitUsage, "choose one of --csv, --sync, --verify and --backup");
    if (h.sync) {
        if (h.database.empty()) throw ToolError(ExitUsage, "--sync sends the local history to the plant database; name it with --database");
        // The recorder works on the local history at its default path and on the database named;
        // Sync sets sent to the number of records it sent.
        history::Recorder recorder("kd4410ctl", KD4410_VERSION, history::HistoryStore::DefaultPath(), h.database);
        size_t sent = 0;
        const history::Problems problems = recorder.Sync(&sent);
        // Any problem fails the command with ExitDevice, and no count is printed.
        if (!problems.none()) throw ToolError(ExitDevice, problems.Text());
        std::cout << sent << " records sent to the plant database\n";
        return ExitSuccess;
    }
    if (h.verify) return VerifyHistory(h.database);
    if (!h.backup.empty()) {
        std::unique_ptr<history::HistoryStore> store = OpenLocalHistory();
        // Backup returns an empty string on success; its error text is raised as a usage error.
        if (std::string e = store->Backup(h.backup); !e.empty()) throw ToolError(ExitUsage, e);
        std::cout << "the history " << store->path() << " copied to " << h.backup << "\n";
        return ExitSuccess;
    }
    history::Filter filter;
    filter.serial = options.serial;
    if (!h.since.empty()) {
        filter.sinceUtcMs = history::ParseTime(h.since);
        // ParseTime gives nothing for text it cannot read, which ends the command before any store
        // is opened.
        if (!filter.sinceUtcMs)
            throw ToolError(ExitUsage, "--since takes a date (2026-12-31) or a time (2026-12-31T14:00, with Z or "
                                       "+01:00 for other than local time), not " + h.since);
    }
    // Printed as the records stream in, newest first.
    HistoryListing listing(std::cout, options.json ? ListingFormat::Json : h.csv ? ListingFormat::Csv : ListingFormat::Lines,
                           options.unit);
    history::OperationFolder folder([&listing](history::Record& r) {
        listing.Add(r);
        return true;
    });
    // The function each scan calls per record; its result is whatever folder.Push returns.
    const auto each = [&folder](history::Record& r) { return folder.Push(std::move(r)); };
    std::string error;
    if (!h.database.empty()) {
        // Every bench's records, from the plant database.
        std::unique_ptr<history::PlantSink> plant = history::OpenPlantDatabase(h.database, error);
        if (!plant) throw ToolError(ExitNoAccess, error);
        // A scan reports failure as a non-empty string, which becomes ExitNoAccess.
        if (std::string e = plant->Scan(filter, each); !e.empty()) throw ToolError(ExitNoAccess, e);
    } else {
        std::unique_ptr<history::HistoryStore> store = OpenLocalHistory();
        if (std::string e = store->Scan(filter, each); !e.empty()) throw ToolError(ExitNoAccess, store->path() + ": " + e);
    }
    // The folder is finished before the listing, because listing.Finish closes the JSON list and
    // an Add after it would fall outside that list.
    folder.Finish();
    listing.Finish();
    return ExitSuccess;
}

namespace {

// The report is made and rendered by a module of its own, so that only this command loads Qt and
// the catalogue.
void WriteReport(const history::ReportContent& content, const history::ReportUnit& unit, int32_t language,
                 const std::string& path) {
    const std::string module =
        platform::JoinPath(platform::ExecutableFolder(), platform::ModuleFileName("kd4410-report"));
    std::string why;
    // handle lives until the function returns, past the call through write, which points into the
    // module that handle holds.
    const std::unique_ptr<platform::DynamicLibrary> handle = platform::DynamicLibrary::Open(module, &why);
    if (handle == nullptr) throw ToolError(ExitNoAccess, "the report renderer cannot be loaded (" + why + ")");
    using Write = bool (*)(const history::ReportContent*, const history::ReportUnit*, int32_t, const char*, std::string*);
    // The symbol is cast to the renderer's signature; a null result means the module lacks it.
    const auto write = reinterpret_cast<Write>(handle->Symbol("kd4410WriteReport"));
    if (write == nullptr) throw ToolError(ExitNoAccess, module + " is not the report renderer");
    std::string error;
    // The renderer reports its own failure through error, and that text is raised as a usage
    // error.
    if (!write(&content, &unit, language, path.c_str(), &error)) throw ToolError(ExitUsage, error);
}

}  // namespace

int ReportCommand(const Options& options, const HistoryOptions& h) {
    // Without {serial} in the name, every report of --all would be written to the same file.
    if (options.all && !h.output.empty() && h.output.find("{serial}") == std::string::npos)
        throw ToolError(ExitUsage, "with --all, put {serial} into the -o file name, or each report replaces the one before");
    // A set holds each serial once, and the reports are written in ascending serial order.
    std::set<uint16_t> serials;
    if (options.serial) {
        serials.insert(*options.serial);
    } else if (!options.all) {
        // The transmitter attached (--device N, else the first), as every other command takes it.
        Session session(LibraryPath(options));
        session.Load();
        serials.insert(session.Connect(options.device.value_or(0)).serial);
    }
    std::unique_ptr<history::HistoryStore> store = OpenLocalHistory();
    if (options.all) {
        std::vector<history::Record> all;
        // An empty filter queries every record; records without a serial add nothing.
        if (std::string e = store->Query({}, all); !e.empty()) throw ToolError(ExitNoAccess, e);
        for (const history::Record& r : all)
            if (r.serial) serials.insert(*r.serial);
        if (serials.empty()) throw ToolError(ExitDevice, "the history holds no transmitter yet");
    }
    const int32_t language = files::LoadUserSettings().language;  // the window's
    int exit = ExitSuccess;
    for (uint16_t serial : serials) {
        std::vector<history::Record> records;
        if (std::string e = store->Query({serial, std::nullopt, 0}, records); !e.empty()) throw ToolError(ExitNoAccess, e);
        const std::optional<history::ReportContent> content = history::ChooseReportContent(records);
        if (!content) {
            std::cerr << "kd4410ctl: transmitter " << serial << ": the history holds no read or write of it\n";
            // A transmitter without a read or write sets the exit code but does not stop the loop,
            // so the others still get their reports.
            exit = ExitDevice;
            continue;
        }
        const DisplayUnit unit = MakeUnit(options.unit, content->configuration.asLeft->specificGravity);
        std::string path = h.output.empty() ? "report-{serial}.pdf" : h.output;
        // Every {serial} is replaced, 8 being its length: "plant-{serial}/{serial}.pdf" with
        // serial 12345 gives "plant-12345/12345.pdf". The search restarts from the front each time
        // and still ends, since the digits put in never form the pattern.
        for (size_t at = path.find("{serial}"); at != std::string::npos; at = path.find("{serial}"))
            path.replace(at, 8, std::to_string(serial));
        // A ToolError from the renderer ends the loop, and reports written before it remain.
        WriteReport(*content, {unit.factor, unit.decimals, unit.text}, language, path);
        std::cout << "transmitter " << serial << ": report written to " << path << "\n";
    }
    return exit;
}

void AddRecordOptions(CLI::App& app, HistoryOptions& h) {
    app.add_option("--tag", h.tag, "measuring-point tag kept with the record of read, write and zero");
    app.add_option("--note", h.note, "note kept with the record of read, write and zero");
    app.add_option("--database", h.database,
                   "plant database (postgresql://..., no password: ~/.pgpass) that takes each record after the local "
                   "history");
    app.add_flag("--no-record", h.noRecord, "keep no record of read, write and zero");
    // CLI11 rejects a value outside 0 to 3600 seconds while parsing, before any command runs.
    app.add_option("--plant-wait", h.plantWait,
                   "seconds the tool gives the plant database at its end (default 2); the rest goes later")
        ->check(CLI::Range(0.0, 3600.0));
}

void AddHistoryOptions(CLI::App& command, HistoryOptions& h) {
    command.add_option("--since", h.since, "records from DATE (2026-12-31) or time (2026-12-31T14:00[Z|+01:00]) on");
    auto* csv = command.add_flag("--csv", h.csv, "comma-separated values");
    auto* sync = command.add_flag("--sync", h.sync, "send the records the plant database lacks (needs --database)");
    // CLI11 refuses sync together with csv when both are given to this subcommand; HistoryCommand
    // also counts all four modes itself.
    sync->excludes(csv);
    command.add_flag("--verify", h.verify,
                     "check the chain of the local history (with --database: and that the plant holds every record)");
    command.add_option("--backup", h.backup, "copy the local history consistently into a new FILE");
}

void AddReportOptions(CLI::App& command, HistoryOptions& h) {
    command.add_option("-o,--output", h.output, "PDF file (default report-{serial}.pdf); {serial} becomes the serial number");
}

}  // namespace ctl
