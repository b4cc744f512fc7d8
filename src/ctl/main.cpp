// kd4410ctl: the transmitter operations of the window from the command line, over the same core.
#include <iostream>
#include <string>
#include <vector>

#include "ctl/ChosenTransmitters.h"
#include "ctl/CommandLine.h"
#include "ctl/ToolError.h"
#include "platform/Console.h"

int main(int argc, char** argv) {
    using namespace ctl;
    platform::PrepareStandardStreams();
    // The arguments as UTF-8, also where the system's own encoding is another (Windows).
    std::vector<std::string> arguments = platform::Utf8Arguments(argc, argv);
    std::vector<char*> utf8Argv;
    for (std::string& argument : arguments) utf8Argv.push_back(argument.data());
    utf8Argv.push_back(nullptr);
    Invocation invocation;
    try {
        const CommandLine line = ParseCommandLine(static_cast<int>(arguments.size()), utf8Argv.data(), invocation);
        const int exit = line.command != nullptr ? line.command->run(invocation) : line.exit;
        FinishStandardOutput();
        return exit;
    } catch (const ToolError& e) {
        std::cout.flush();
        std::cerr << "kd4410ctl: " << e.what() << std::endl;
        return e.exitCode();
    }
}
