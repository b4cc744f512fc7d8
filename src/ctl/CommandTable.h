// The tool's commands, an entry each: its name, its line in the help, the options of its own and
// what runs it. The command line makes a CLI11 subcommand of each entry; main runs the one chosen.
#pragma once

#include <span>

#include "ctl/HistoryCommands.h"
#include "ctl/PlantCommands.h"
#include "ctl/TransmitterCommands.h"

namespace CLI {
class App;
}

namespace ctl {

// What the command line asks for: the options every command takes and those of the one chosen.
struct Invocation {
    Options options;
    HistoryOptions history;
};

struct Command {
    const char* name;
    const char* description;  // one line for kd4410ctl --help
    // Adds the command's own options (and arguments) to its subcommand, bound to into.
    void (*addOptions)(CLI::App& command, Invocation& into);
    // Checks what only this command checks, runs it and returns the exit code; raises ToolError.
    int (*run)(const Invocation& invocation);
};

// list, info, read, diff, write, zero, watch, history, report and plant, in the order of the help.
std::span<const Command> Commands();

}  // namespace ctl
