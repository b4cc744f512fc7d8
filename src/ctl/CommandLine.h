// kd4410ctl's command line, parsed by CLI11: the options every command takes, and a subcommand
// for each entry of the command table with the options of its own.
#pragma once

#include "ctl/CommandTable.h"

namespace ctl {

struct CommandLine {
    const Command* command = nullptr;  // the command to run; nothing when the tool is done
    int exit = 0;                      // when done: the exit code (help, version, a usage error)
};

// Parses argv (UTF-8) into into. Help and the version are printed on stdout, a usage error on
// stderr as one line that names the mistake.
CommandLine ParseCommandLine(int argc, char** argv, Invocation& into);

}  // namespace ctl
