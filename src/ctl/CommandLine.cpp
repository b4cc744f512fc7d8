// A command's own options belong to its subcommand: CLI11 checks them there, and the command's
// --help lists them. Written before the command name they would be unknown to CLI11, which reads
// the line from left to right; so each command's options are also added, hidden, to the app in an
// option group of that command, bound to the same values, and after parsing an option taken there
// is refused unless its command is the one chosen. A name that two commands give to options of
// their own (-o, --csv) cannot be told apart before the command name and is left out of the
// groups; such an option, like a command's arguments, follows the command name.
#include "ctl/CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <utility>
#include <vector>

#include "ctl/ToolError.h"
#include "ctl/Values.h"

namespace ctl {
namespace {

using EarlyOptions = std::vector<std::pair<const Command*, CLI::App*>>;

// "a, b and c"
std::string Listing(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

std::string CommandNames() {
    std::vector<std::string> names;
    for (const Command& c : Commands()) names.push_back(c.name);
    return Listing(names);
}

const Command* Chosen(const CLI::App& app) {
    for (const Command& c : Commands())
        if (app.got_subcommand(c.name)) return &c;
    return nullptr;
}

// The commands that have an option of this name ("--since", "-o").
std::vector<std::string> Owners(const CLI::App& app, const std::string& option) {
    std::vector<std::string> owners;
    for (const Command& c : Commands())
        if (app.get_subcommand(c.name)->get_option_no_throw(option) != nullptr) owners.push_back(c.name);
    return owners;
}

std::string NotTaken(const std::string& command, const std::string& option, const std::vector<std::string>& owners) {
    return command + " does not take " + option + "; it is an option of " + Listing(owners) + " (see kd4410ctl " +
           command + " --help)";
}

// An option as written, without a value joined to it: "--since=2026-01-01" is --since, "-ofile" -o.
std::string OptionName(const std::string& word) {
    return word.rfind("--", 0) == 0 ? word.substr(0, word.find('=')) : word.substr(0, 2);
}

// What CLI11 could not take, said in the tool's terms where it can be.
std::string ErrorText(const CLI::App& app, const CLI::ParseError& error) {
    const Command* command = Chosen(app);
    const std::vector<std::string> rest = app.remaining(true);
    if (command == nullptr) {
        const auto word = std::find_if(rest.begin(), rest.end(), [](const std::string& w) { return w.rfind('-', 0) != 0; });
        if (word != rest.end())
            return "unknown command '" + *word + "'; the commands are " + CommandNames() + " (see kd4410ctl --help)";
        if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr)
            return "no command given; the commands are " + CommandNames() + " (see kd4410ctl --help)";
    } else if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        for (const std::string& word : rest) {
            if (word.size() < 2 || word[0] != '-') continue;
            const std::string option = OptionName(word);
            const std::vector<std::string> owners = Owners(app, option);
            if (owners.empty()) continue;
            if (std::find(owners.begin(), owners.end(), command->name) == owners.end())
                return NotTaken(command->name, option, owners);
            return "write " + option + " after the command name (kd4410ctl " + std::string(command->name) + " " +
                   option + " ...), as " + Listing(owners) + " each have their own " + option;
        }
    }
    return std::string(error.what()) + "; see kd4410ctl --help";
}

void AddCommonOptions(CLI::App& app, Invocation& into) {
    Options& o = into.options;
    auto* device = app.add_option_function<uint32_t>("--device", [&o](const uint32_t& i) { o.device = i; },
                                                     "index of the transmitter (default 0)");
    auto* serial = app.add_option_function<uint16_t>("--serial", [&o](const uint16_t& s) { o.serial = s; },
                                                     "the transmitter with this serial number");
    auto* all = app.add_flag("--all", o.all, "every attached transmitter at once");
    serial->excludes(all);
    device->excludes(all);
    device->excludes(serial);
    app.add_option("--unit", o.unit, "Pa kPa MPa mbar bar psi mm m inch (default kPa)")
        ->check(CLI::Validator([](std::string& name) { return IsUnitName(name) ? "" : "unknown unit " + name; }, ""));
    app.add_flag("--json", o.json, "JSON output: a list with one record per transmitter (not for watch)");
    app.add_flag("--simulator", o.simulator, "use the simulated transmitter library");
    AddRecordOptions(app, into.history);
}

// Each command's options once more, hidden, on the app, for writing before the command name.
EarlyOptions AddEarlyOptions(CLI::App& app, Invocation& into) {
    EarlyOptions early;
    for (const Command& c : Commands()) {
        CLI::App* group = app.add_option_group(c.name);
        c.addOptions(*group, into);
        group->group("");
        std::vector<CLI::Option*> late;
        for (CLI::Option* option : group->get_options()) {
            bool shared = option->get_positional();
            for (const std::string& name : option->get_lnames()) shared = shared || Owners(app, "--" + name).size() > 1;
            for (const std::string& name : option->get_snames()) shared = shared || Owners(app, "-" + name).size() > 1;
            if (shared) late.push_back(option);
            option->required(false);  // the command's own option is the one required
        }
        for (CLI::Option* option : late) group->remove_option(option);
        early.emplace_back(&c, group);
    }
    return early;
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv, Invocation& into) {
    CLI::App app{"kd4410ctl: configure KD4410 pressure transmitters from the command line.\n"
                 "Exit codes: 0 success; 1 the transmitter differs or failed verification; 2 bad usage, an "
                 "invalid file or output that cannot be written; 3 no library, no transmitter, no access or in "
                 "use by another program; 4 the transmitter did not answer; 130 interrupted.",
                 "kd4410ctl"};
    app.footer("See man kd4410ctl for each command's options and examples, and \"USB access\" in the README "
               "when a transmitter cannot be opened.");
    app.set_version_flag("--version", std::string("kd4410ctl ") + KD4410_VERSION);
    app.require_subcommand(1);
    AddCommonOptions(app, into);
    for (const Command& c : Commands()) {
        CLI::App* command = app.add_subcommand(c.name, c.description);
        c.addOptions(*command, into);
        command->fallthrough();  // the common options may follow the command name too
    }
    const EarlyOptions early = AddEarlyOptions(app, into);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return {nullptr, app.exit(e)};  // help or the version, on stdout
        std::cerr << "kd4410ctl: " << ErrorText(app, e) << std::endl;
        return {nullptr, ExitUsage};
    }
    RefuseDatabasePassword(into.history.database);
    const Command* chosen = Chosen(app);
    for (const auto& [owner, group] : early) {
        if (owner == chosen) continue;
        for (const CLI::Option* option : group->get_options()) {
            if (option->count() == 0) continue;
            std::cerr << "kd4410ctl: " << NotTaken(chosen->name, option->get_name(), Owners(app, option->get_name()))
                      << std::endl;
            return {nullptr, ExitUsage};
        }
    }
    return {chosen, ExitSuccess};
}

}  // namespace ctl
