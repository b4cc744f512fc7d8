// Running a command on the transmitters the common options choose (--device, --serial, --all):
// the library bound, each transmitter's outcome reported, recorded and summed up.
#pragma once

#include <optional>
#include <string>

#include "ctl/CommandTable.h"
#include "ctl/Fleet.h"

namespace ctl {

// How a command runs on each transmitter chosen.
struct PerTransmitter {
    UnitCommand command;
    std::optional<history::Operation> recorded = std::nullopt;  // what its records say; nothing keeps none
    const ConfigSource* source = nullptr;        // the file it compares with or writes, for the summary
    bool comparing = false;  // a transmitter that differs from the file counts as "differs"
    bool asks = false;       // asks on the terminal: one transmitter after another
    bool stoppable = false;  // Ctrl-C, SIGTERM and SIGHUP stop it cleanly
};

// The library --simulator chooses: "" binds the USB library by name, else the simulated one's path.
std::string LibraryPath(const Options& options);

// The command on the transmitters chosen; returns the worst exit code of them.
int RunOnChosen(const Invocation& invocation, const PerTransmitter& how);

// watch on the transmitter chosen, or on every one with --all.
int WatchChosen(const Options& options);

// Everything written to stdout has reached it, or raises ToolError (exit 2) saying why not.
void FinishStandardOutput();

}  // namespace ctl
