// kd4410ctl plant: the plant database's administration (plant init), and the rule every
// command keeps for --database: no password on the command line.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace ctl {

struct Invocation;

// Raises ToolError (exit 2) when url carries a password, pointing to where libpq finds one
// instead; the address itself is never repeated.
void RefuseDatabasePassword(const std::string& url);

// plant ACTION: its one action, init.
void AddPlantOptions(CLI::App& command, Invocation& into);
int PlantCommand(const Invocation& invocation);

}  // namespace ctl
