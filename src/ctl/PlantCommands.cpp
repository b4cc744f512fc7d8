/*
 * Runs the plant subcommand. Its option table accepts one positional ACTION, which must be init.
 * PlantCommand takes the --database URL and has the history layer create or update the plant
 * database's tables and roles. It then prints what was made, with the address shown through
 * RedactedUrl, followed by how to grant bench and reader logins. RefuseDatabasePassword is a
 * separate check that throws exit 2 before anything connects when a URL holds a password.
 */
#include "ctl/PlantCommands.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <vector>

#include "ctl/CommandTable.h"
#include "ctl/ToolError.h"
#include "history/PlantSink.h"
#include "history/PlantUrl.h"

namespace ctl {

void RefuseDatabasePassword(const std::string& url) {
    // A URL without a password returns quietly; only one that carries a password raises exit 2.
    if (!history::UrlHasPassword(url)) return;
    throw ToolError(ExitUsage, "--database carries a password, which other users of this computer can read (the "
                               "process list, the shell's history); leave it out: libpq takes it from ~/.pgpass (on "
                               "Windows %APPDATA%\\postgresql\\pgpass.conf), from the file PGPASSFILE names, or from a "
                               "service of pg_service.conf (--database service=NAME)");
}

void AddPlantOptions(CLI::App& command, Invocation&) {
    command
        .add_option_function<std::string>("ACTION", [](const std::string&) {},
                                          "init: make the plant database's tables and roles, or bring them up to date "
                                          "(with --database ADMIN_URL, a role that may create tables and roles)")
        ->required()
        ->check(CLI::IsMember({"init"}));
}

int PlantCommand(const Invocation& in) {
    const std::string& url = in.history.database;
    if (url.empty())
        throw ToolError(ExitUsage, "plant init needs --database ADMIN_URL: the plant database, as a role that may "
                                   "create tables and roles");
    std::vector<std::string> made;
    // made collects the lines printed below; a non-empty error means the initialization failed and
    // ends with exit 3.
    const std::string error = history::InitializePlantDatabase(url, &made);
    if (!error.empty()) throw ToolError(ExitNoAccess, "plant init: " + error);
    // The address is printed through RedactedUrl, not as given on the command line.
    std::cout << "plant database " << history::RedactedUrl(url) << ":\n";
    for (const std::string& line : made) std::cout << "  " << line << "\n";
    std::cout << "A bench records as a login role of its own that is a member of kd4410_bench (its password in the "
                 "bench user's ~/.pgpass):\n"
                 "  CREATE ROLE bench_login LOGIN;\n"
                 "  GRANT kd4410_bench TO bench_login;\n"
                 "A login that reads the records of every bench:\n"
                 "  GRANT kd4410_reader TO reader_login;\n";
    return ExitSuccess;
}

}  // namespace ctl
