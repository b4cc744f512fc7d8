/*
 * Defines kd4410ctl's command table. Each entry pairs a name and a description with a function
 * that adds the command's CLI11 options into the shared Invocation, and with the function that
 * runs it. The run functions first refuse bad option combinations. info, read, diff, write and
 * zero then hand a per-transmitter lambda to RunOnChosen, setting the recorded history operation,
 * the configuration source, and whether the command compares, asks or can be stopped. list, watch,
 * history, report and plant run through their own functions. Commands() exposes the table as a
 * span.
 */
#include "ctl/CommandTable.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <iostream>

#include "ctl/ChosenTransmitters.h"
#include "ctl/ToolError.h"
#include "platform/Console.h"

namespace ctl {
namespace {

// Inclusive bounds in seconds for --interval.
constexpr double ShortestInterval = 0.001, LongestInterval = 3600;

// Returns nullopt when stdin is not a terminal and false at end of input. It returns true only for
// exactly "y", "Y" or "yes", so "Yes" or "y " counts as no.
std::optional<bool> AskOnTerminal(const std::string& prompt) {
    if (!platform::IsTerminal(0)) return std::nullopt;
    // Flushes the report printed so far so that it appears before the prompt.
    std::cout << std::flush;
    std::cerr << prompt << std::flush;  // stderr, so that stdout keeps only the report
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    return answer == "y" || answer == "Y" || answer == "yes";
}

// Used by commands that have no options of their own.
void NoOptions(CLI::App&, Invocation&) {}

void AddReadOptions(CLI::App& command, Invocation& into) {
    Options& o = into.options;
    command.add_option("-o,--output", o.output, "configuration file to write; {serial} becomes the serial number");
    command.add_option("--type", o.type, "measurement type on line 2 of the file: pressure or height")
        ->check(CLI::IsMember({"pressure", "height"}));
}

void AddFile(CLI::App& command, Invocation& into) {
    // A required positional argument.
    command.add_option("FILE", into.options.file, "configuration file; - reads standard input")->required();
}

void AddWriteOptions(CLI::App& command, Invocation& into) {
    AddFile(command, into);
    command.add_flag("--dry-run", into.options.dryRun, "show what would change and write nothing");
}

void AddZeroOptions(CLI::App& command, Invocation& into) {
    Options& o = into.options;
    command.add_flag("--yes", o.yes, "correct without asking");
    // Set only through the callback, so maxError stays empty unless given; Zero relies on that for
    // its --all check.
    command.add_option_function<double>("--max-error", [&o](const double& e) { o.maxError = e; },
                                        "refuse when the zero error exceeds E (in --unit)")
        ->check(CLI::NonNegativeNumber);
}

void AddWatchOptions(CLI::App& command, Invocation& into) {
    Options& o = into.options;
    command.add_option("--interval", o.interval, "seconds between samples, 0.001 to 3600 (default 1)")
        ->check(CLI::Range(ShortestInterval, LongestInterval));
    // Signed, so that -3 is refused rather than taken as a huge unsigned count.
    command
        .add_option_function<int64_t>("--count", [&o](const int64_t& n) { o.count = static_cast<uint64_t>(n); },
                                      "stop after N samples (N >= 1)")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                // Parses the whole text. "5x" is refused because end stops before the text's end,
                // "+5" because from_chars takes no plus sign, and "-3" parses but fails n >= 1.
                int64_t n = 0;
                const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
                const bool whole = ec == std::errc() && end == text.data() + text.size();
                return whole && n >= 1 ? "" : "must be a whole number of at least 1, not " + text;
            },
            "N>=1"));
    // PositiveNumber refuses 0.
    command.add_option_function<double>("--duration", [&o](const double& s) { o.duration = s; }, "stop after S seconds")
        ->check(CLI::PositiveNumber);
    command.add_option("--csv", o.csv, "also write time,utc_offset,value_pa,value,unit,out1..out4 to FILE; with --all "
                                       "a serial column first, or a file each when FILE holds {serial}");
    command.add_flag("--append", o.append, "add to the --csv file instead of replacing it");
}

void AddHistory(CLI::App& command, Invocation& into) { AddHistoryOptions(command, into.history); }
void AddReport(CLI::App& command, Invocation& into) { AddReportOptions(command, into.history); }

int List(const Invocation& in) {
    // list uses its own Session and prints directly, without per-unit outcomes or records.
    Session session(LibraryPath(in.options));
    session.Load();
    return ListCommand(session, in.options, std::cout);
}

int Info(const Invocation& in) {
    const Options& o = in.options;
    // No recorded operation is given, so info keeps no history.
    return RunOnChosen(in, {.command = [&o](Session& s, const Target& t, Report& r) { return InfoCommand(s, t, o, r); }});
}

int Read(const Invocation& in) {
    const Options& o = in.options;
    // Without {serial}, every transmitter would write the same -o file. An empty -o passes.
    if (o.all && !o.output.empty() && o.output.find("{serial}") == std::string::npos)
        throw ToolError(ExitUsage, "with --all, put {serial} into the -o file name, or each transmitter's file "
                                   "replaces the one before");
    return RunOnChosen(in, {.command = [&o](Session& s, const Target& t, Report& r) { return ReadCommand(s, t, o, r); },
                            .recorded = history::Operation::Read});
}

// The file is read once, before anything is sent, and the same content goes to every unit.
int Diff(const Invocation& in) {
    const Options& o = in.options;
    // The source lives in this frame until RunOnChosen returns, so the lambda and .source can
    // refer to it.
    const ConfigSource source = ReadConfigSource(o.file);
    return RunOnChosen(in, {.command = [&](Session& s, const Target& t,
                                           Report& r) { return DiffCommand(s, t, o, source, r); },
                            .source = &source,
                            .comparing = true});
}

int Write(const Invocation& in) {
    const Options& o = in.options;
    const ConfigSource source = ReadConfigSource(o.file);
    // A dry run changes nothing, so it is recorded as a read.
    return RunOnChosen(in, {.command = [&](Session& s, const Target& t,
                                           Report& r) { return WriteCommand(s, t, o, source, r); },
                            .recorded = o.dryRun ? history::Operation::Read : history::Operation::Write,
                            .source = &source,
                            .stoppable = true});
}

int Zero(const Invocation& in) {
    const Options& o = in.options;
    // Checked before any library is loaded; --yes removes the need for a terminal.
    if (!o.yes && !platform::IsTerminal(0))
        throw ToolError(ExitUsage, "zero asks before it corrects, and there is no terminal to ask on; pass --yes "
                                   "to correct without asking");
    // Without a terminal answer per unit, --all zero decides by --max-error alone.
    if (o.all && !o.maxError)
        throw ToolError(ExitUsage, "--all zero needs --max-error E: a transmitter whose zero error exceeds E is "
                                   "left as it is");
    // asks is set unless --yes is given, which makes RunOnChosen run one unit after another.
    return RunOnChosen(in, {.command = [&o](Session& s, const Target& t,
                                            Report& r) { return ZeroCommand(s, t, o, r, AskOnTerminal); },
                            .recorded = history::Operation::ZeroCorrection,
                            .asks = !o.yes,
                            .stoppable = true});
}

int WatchCommand(const Invocation& in) {
    // Refused before the library is touched.
    if (in.options.json)
        throw ToolError(ExitUsage, "--json serves list, info, read, diff, write and zero; leave it out for watch");
    return WatchChosen(in.options);
}

int History(const Invocation& in) { return HistoryCommand(in.options, in.history); }
int ReportOf(const Invocation& in) { return ReportCommand(in.options, in.history); }

// The fields are, in order, name, description, the function that adds options, and the function
// that runs. This order is also the order in which subcommands are added and commands are listed
// in messages.
constexpr Command Table[] = {
    {"list", "every attached transmitter: index and serial number", NoOptions, List},
    {"info", "serial number, nominal range, specific gravity, zero offset, live value", NoOptions, Info},
    {"read", "read the configuration; -o writes it as a configuration file", AddReadOptions, Read},
    {"diff", "compare the transmitter with a configuration file (exit 1 if different)", AddFile, Diff},
    {"write", "check a configuration file, write it, read it back and verify it", AddWriteOptions, Write},
    {"zero", "zero correction: measure the zero error, ask, correct the offset", AddZeroOptions, Zero},
    {"watch", "poll the live value and evaluate the four outputs", AddWatchOptions, WatchCommand},
    {"history",
     "the records of read, write and zero, newest first (--serial S, --json; from the plant database with "
     "--database)",
     AddHistory, History},
    {"report", "commissioning report of a transmitter from its latest records, one A4 page as PDF (the attached one, "
     "--serial S or --all)",
     AddReport, ReportOf},
    {"plant", "plant init: make the plant database's tables and roles (--database ADMIN_URL)", AddPlantOptions,
     PlantCommand},
};

}  // namespace

// The span points at a static array, valid for the whole run.
std::span<const Command> Commands() { return Table; }

}  // namespace ctl
