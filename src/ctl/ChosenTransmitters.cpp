/*
 * Runs a command on the transmitters chosen by --device, --serial or --all. RunOnChosen loads the
 * library once and picks the unit indices. It wraps the command in a closure that opens and closes
 * each unit's history record through ToolRecorder. It then runs the units through RunOnUnits,
 * RunOnSerial or a RunOnUnit loop. Afterwards it gives a record to units that were never reached,
 * takes the highest exit code, and prints JSON or text with a fleet summary. WatchChosen makes the
 * same choice for the polling loop: all units go to WatchAll, and a single unit goes to WatchOne.
 */
#include "ctl/ChosenTransmitters.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "ctl/Interrupt.h"
#include "ctl/ToolError.h"
#include "ctl/ToolRecorder.h"
#include "ctl/Watch.h"
#include "ctl/WatchFleet.h"
#include "platform/DynamicLibrary.h"

namespace ctl {
namespace {

// The loop watch runs on one transmitter; a failure to write stdout ends the tool.
int WatchOne(const std::string& library, uint32_t index, const Options& options) {
    std::ofstream csv;
    // OpenCsvFile is called only when --csv is set. Its result becomes csvHeader, which tells
    // Watch whether to write the header row; without --csv it stays false.
    const bool csvEmpty = !options.csv.empty() && OpenCsvFile(csv, options.csv, options.append);
    // WatchOne opens its own Session on the library path instead of reusing the one WatchChosen
    // loaded.
    Session session(library);
    session.Load();
    const Target target = session.Connect(index);
    // The configuration read here supplies the specific gravity for the display unit and is the
    // starting state handed to Watch.
    const device::DeviceConfiguration c = ReadWhole(session, target, "the read at the start");
    const bool csvHeader = csvEmpty;
    const WatchSettings settings{target.index,    options.interval,  options.count,
                                 MakeUnit(options.unit, c.specificGravity), options.duration, csvHeader};
    // StopFlag is passed both to the clock and to the loop, so a caught stop signal can end the
    // waiting as well as the polling. The CSV stream is passed only when --csv was given.
    const WatchSummary summary = Watch(session.transmitter(), c, settings, RealClock(StopFlag()), StopFlag(), std::cout,
                                       options.csv.empty() ? nullptr : &csv);
    // The comma expression closes the file and then tests fail(). Data that cannot be flushed at
    // close is therefore reported too, and the close happens only when the stream is open.
    if (summary.csvFailed || (csv.is_open() && (csv.close(), csv.fail())))
        throw ToolError(ExitUsage, "cannot write " + options.csv + " (" + std::strerror(errno) + ")");
    // A stdout failure during the loop is raised through FinishStandardOutput, before the summary
    // line is written.
    if (summary.outFailed) FinishStandardOutput();
    std::cout << SummaryLine(summary, settings.unit) << std::endl;
    // Exit 4 only when no sample succeeded and at least one poll failed. For example, 0 samples
    // with 3 failed polls gives ExitNoAnswer, 5 samples with 3 failed polls gives success, and 0
    // samples with 0 failed polls also gives success.
    return summary.samples == 0 && summary.failedPolls > 0 ? ExitNoAnswer : ExitSuccess;
}

// Prints the warnings before the error, each on stderr with the tool's prefix.
void ReportOutcome(const UnitOutcome& o) {
    for (const std::string& w : o.warnings) std::cerr << "kd4410ctl: " << w << "\n";
    if (!o.error.empty()) std::cerr << "kd4410ctl: " << o.error << std::endl;
}

}  // namespace

void FinishStandardOutput() {
    // errno is cleared so that a nonzero value afterwards comes from this flush; otherwise the
    // message falls back to "write error".
    errno = 0;
    std::cout.flush();
    // Three checks: the stdio flush, stdio's sticky error flag, and the iostream state. An earlier
    // failure of cout is caught even if this flush succeeds.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout)
        throw ToolError(ExitUsage, std::string("cannot write to standard output (") +
                                       (errno != 0 ? std::strerror(errno) : "write error") + ")");
}

std::string LibraryPath(const Options& options) {
    if (!options.simulator) return {};
    const std::string library = SimulatorLibraryPath();
    // An empty path means the simulated library was not found, which is reported as exit 3.
    if (library.empty())
        throw ToolError(ExitNoAccess, "the simulated library sim/" + platform::UsbLibraryFileName() +
                                          " is not beside kd4410ctl; build or reinstall kd4410");
    return library;
}

int WatchChosen(const Options& options) {
    const std::string library = LibraryPath(options);
    Session session(library);
    session.Load();
    // Stop signals are caught before any watch starts, so the loops can see StopFlag.
    CatchStopSignals();
    if (options.all) return WatchAll(library, session.Choose(true, std::nullopt, 0), options, std::cout);
    // With --serial, the first index that Choose returns is used; otherwise --device is used,
    // defaulting to index 0.
    const uint32_t index = options.serial ? session.Choose(false, options.serial, 0).front() : options.device.value_or(0);
    return WatchOne(library, index, options);
}

int RunOnChosen(const Invocation& invocation, const PerTransmitter& how) {
    const Options& options = invocation.options;
    const std::string library = LibraryPath(options);
    Session session(library);
    session.Load();
    if (how.stoppable) CatchStopSignals();
    // Without --all this holds a single index, --device or 0. The --serial branch below ignores it
    // and searches by serial instead.
    const std::vector<uint32_t> chosen =
        options.all ? session.Choose(true, std::nullopt, 0)  // says why when there is none
                    : std::vector<uint32_t>{options.device.value_or(0)};

    // Each unit's records are kept from the unit's own thread: a started record right before the
    // first frame that changes it, the end (or one whole record) as soon as its command has ended.
    ToolRecorder recorder(how.recorded, invocation.history);
    // Captures recorder and r by reference. It fills the record's identity, arms beforeChange, and
    // after the command keeps the end record or a whole record.
    const UnitCommand run = [&](Session& s, const Target& t, Report& r) {
        r.record.usbIndex = t.index;
        r.record.serial = t.serial;
        std::optional<history::Record> started;
        // The command calls this right before its first change. If the recorder refuses to begin,
        // the unit's JSON is marked and the ToolError stops the unit before anything is sent.
        r.beforeChange = [&](history::Record& known) {
            if (!recorder.active()) return;
            history::Record record = known;
            if (std::string problem = recorder.Begin(record); !problem.empty()) {
                r.json["recorded"] = false;
                r.json["record_problem"] = problem;
                throw ToolError(ExitNotRecorded, Who(t) + ": nothing changed, because its record could not be kept (" +
                                                     problem + "); free the history or pass --no-record");
            }
            // Once started is set, keep closes it with End instead of writing a Whole record.
            started = std::move(record);
        };
        // Keeps the end or the whole record; what became of it goes into the unit's JSON.
        const auto keep = [&](const std::string& error, int code) {
            if (!recorder.active()) return std::string();
            // The "recorded" key is set before keep runs only by a refused start, so no second
            // record is written.
            if (r.json.contains("recorded")) return std::string();  // the started record was refused
            const std::string problem = started ? recorder.End(*started, r.record, error, code)
                                                : recorder.Whole(r.record, error, code);
            r.json["recorded"] = problem.empty();
            if (!problem.empty()) r.json["record_problem"] = problem;
            return problem;
        };
        try {
            const int code = how.command(s, t, r);
            // A record problem turns a successful run into ExitNotRecorded. A failing code keeps
            // its own value, and the problem goes only into the JSON.
            if (std::string problem = keep("", code); !problem.empty() && code == ExitSuccess)
                throw ToolError(ExitNotRecorded, Who(t) + ": done, but its record was not kept (" + problem + ")");
            return code;
        } catch (const ToolError& e) {
            // ExitNotRecorded comes from beforeChange or from the throw at the end of the try
            // block, whose records were already handled, so keep is not called a second time.
            if (e.exitCode() != ExitNotRecorded) {
                if (std::string problem = keep(e.what(), e.exitCode()); !problem.empty())
                    r.warnings.push_back("history: the record was not kept (" + problem + ")");
            }
            // Rethrown so the runner that called run gets the unit's error.
            throw;
        }
    };
    std::vector<UnitOutcome> outcomes;
    // When a command asks questions, the units go through the sequential loop even with --all.
    if (options.all && !how.asks) {
        outcomes = RunOnUnits(library, chosen, run);
    } else if (options.serial) {
        std::optional<UnitOutcome> found =
            RunOnSerial(library, session.Count(), *options.serial, run, options.json ? nullptr : &std::cout);
        if (!found)
            throw ToolError(ExitNoAccess, "no attached transmitter has the serial number " +
                                              std::to_string(*options.serial) + "; see kd4410ctl list");
        outcomes.push_back(std::move(*found));
        ReportOutcome(outcomes.back());
    } else {
        // One unit, or units that each ask on the terminal: one after another, text as it comes.
        for (uint32_t index : chosen) {
            if (options.all && !options.json) std::cout << "== transmitter at index " << index << "\n";
            outcomes.push_back(RunOnUnit(library, index, run, options.json ? nullptr : &std::cout));
            ReportOutcome(outcomes.back());
        }
    }
    // A unit that could not be reached leaves a record too.
    for (UnitOutcome& o : outcomes) {
        // An outcome without a serial counts as a unit never reached. Reached units had their
        // records kept inside run.
        if (o.serial || !recorder.active()) continue;
        history::Record record;
        record.usbIndex = o.index;
        if (std::string problem = recorder.Whole(record, o.error, o.code); !problem.empty()) {
            o.json["recorded"] = false;
            o.json["record_problem"] = problem;
            std::cerr << "kd4410ctl: history: the record was not kept (" << problem << ")\n";
        } else {
            o.json["recorded"] = true;
        }
    }
    int exit = ExitSuccess;
    nlohmann::json records = nlohmann::json::array();
    for (const UnitOutcome& o : outcomes) {
        // The highest code wins; for example, outcomes 0, 1 and 4 give exit 4.
        exit = std::max(exit, o.code);
        records.push_back(UnitJson(o));
        // Only RunOnUnits outcomes are printed here. Sequential and serial runs already printed
        // their text, warnings and errors as they came.
        if (!options.all || how.asks) continue;
        if (!options.json) {
            std::cout << "== transmitter " << (o.serial ? std::to_string(*o.serial) : "?") << " (index " << o.index
                      << ")\n"
                      << o.text;
            std::cout << (o.serial ? std::to_string(*o.serial) : "index " + std::to_string(o.index)) << ": "
                      << Category(o, how.comparing) << "\n";
        }
        for (const std::string& w : o.warnings) std::cerr << "kd4410ctl: " << w << "\n";
        if (!o.error.empty()) std::cerr << "kd4410ctl: " << o.error << "\n";
    }
    if (options.json) {
        // One JSON list at the end, even for a single unit.
        std::cout << records.dump(2) << "\n";
    } else if (options.all) {
        std::cout << FleetSummary(outcomes, how.comparing);
        // Only diff and write pass a source.
        if (how.source) std::cout << "; " << how.source->name << " sha256 " << how.source->sha256;
        std::cout << "\n";
    }
    return exit;
}

}  // namespace ctl
