// kd4410ctl's command line end to end on the simulated library: the commands it knows and names,
// a command's options before or after its name, and options refused for a command not theirs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "ctl/ToolRunner.h"

namespace {

using namespace testsupport;

const std::vector<std::string> Commands = {"list",  "info",  "read",    "diff",   "write",
                                           "zero",  "watch", "history", "report", "plant"};

class CommandLine : public ::testing::Test {
protected:
    Outcome Run(std::vector<std::string> args, std::map<std::string, std::string> extra = {}) {
        std::map<std::string, std::string> env = {{"KD4410_SIM_EEPROM", folder / "eeprom.bin"},
                                                  {"KD4410_SIM_LOG", log()},
                                                  {"LD_LIBRARY_PATH", ""},
                                                  {"XDG_STATE_HOME", folder / "state"},
                                                  {"XDG_DATA_HOME", folder / "data"}};
        for (const auto& [k, v] : extra) env[k] = v;
        args.insert(args.begin(), "--simulator");
        return RunProgram(BuiltFile(KD4410CTL), args, env, folder.text());
    }
    std::string log() const { return folder / "frames.log"; }
    bool SentSomething() const {
        return std::filesystem::exists(log()) && std::filesystem::file_size(log()) > 0;
    }
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(PathFromText(folder / name), std::ios::binary) << text;
        return name;
    }
    // The factory configuration with output 1's lower value at 25 kPa instead of 20.
    std::string ChangedFile() {
        return Write("f.cfg", "*** KD4410 CONFIG ***\r\np\r\n1000\r\n40000\r\n25000\r\n1\r\n80000\r\n60000\r\n2\r\n"
                              "70000\r\n30000\r\n3\r\n90000\r\n10000\r\n4\r\n");
    }
    TempFolder folder;
};

// The names after "the commands are " in an error: "a, b and c (see ...)".
std::vector<std::string> NamedCommands(const std::string& error) {
    const std::string lead = "the commands are ";
    const size_t from = error.find(lead);
    if (from == std::string::npos) return {};
    std::string list = error.substr(from + lead.size());
    list = list.substr(0, list.find(" ("));
    if (const size_t last = list.rfind(" and "); last != std::string::npos) list.replace(last, 5, ", ");
    std::vector<std::string> names;
    std::istringstream in(list);
    for (std::string name; std::getline(in, name, ',');) names.push_back(name.substr(name.find_first_not_of(' ')));
    return names;
}

TEST_F(CommandLine, AnUnknownCommandIsRefusedNamingEveryCommand) {
    // Common options before it, or a command's option with its value, do not hide the word.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"frobnicate"}, {"--json", "--device", "1", "frobnicate"},
          {"--since", "2026-01-01", "frobnicate"}, {"frobnicate", "a.cfg"}}) {
        SCOPED_TRACE(args.front());
        const Outcome o = Run(args);
        EXPECT_EQ(o.exit, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find("unknown command 'frobnicate'"), std::string::npos) << o.err;
        EXPECT_EQ(NamedCommands(o.err), Commands) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
    const Outcome none = Run({"--json"});
    EXPECT_EQ(none.exit, 2);
    EXPECT_EQ(NamedCommands(none.err), Commands) << none.err;
    EXPECT_FALSE(SentSomething());

    // Each name the error gives is a command with a help of its own, and the tool's help lists it.
    const std::string help = Run({"--help"}).out;
    for (const std::string& command : Commands) {
        SCOPED_TRACE(command);
        EXPECT_NE(help.find("\n  " + command + " "), std::string::npos) << help;
        const Outcome own = Run({command, "--help"});
        EXPECT_EQ(own.exit, 0) << own.err;
        EXPECT_NE(own.out.find("Usage: kd4410ctl " + command + " "), std::string::npos) << own.out;
    }
}

TEST_F(CommandLine, SinceIsTakenBeforeAndAfterHistory) {
    ASSERT_EQ(Run({"read"}).exit, 0);  // one record, of now
    struct Case {
        std::string since;
        int exit;
        bool listsTheRead;
    };
    for (const Case& c : {Case{"2000-01-01", 0, true}, Case{"2999-01-01", 0, false}, Case{"yesterday", 2, false}}) {
        const Outcome before = Run({"--since", c.since, "history"});
        const Outcome after = Run({"history", "--since", c.since});
        const Outcome joined = Run({"--serial", "12345", "--since=" + c.since, "history"});
        for (const Outcome* o : {&before, &after, &joined}) {
            SCOPED_TRACE(c.since + (o == &before ? " before" : o == &after ? " after" : " joined"));
            EXPECT_EQ(o->exit, c.exit) << o->err;
            EXPECT_EQ(o->out.find("12345  read  done") != std::string::npos, c.listsTheRead) << o->out;
            if (c.exit != 0) {
                EXPECT_NE(o->err.find("--since takes a date"), std::string::npos) << o->err;
            }
        }
        EXPECT_EQ(before.out, after.out);
    }
}

// Written before the command name, a command's option does what it does after it.
TEST_F(CommandLine, ACommandsOptionWorksBeforeItsName) {
    ChangedFile();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--dry-run", "write", "f.cfg"}, {"write", "f.cfg", "--dry-run"}}) {
        const Outcome o = Run(args);
        EXPECT_EQ(o.exit, 0) << o.err;
        EXPECT_EQ(o.out, "output 1 lower value: 20.000 kPa -> 25.000 kPa\n") << args.front();
    }
    EXPECT_EQ(Run({"diff", "f.cfg"}).exit, 1) << "a dry run wrote";

    for (const std::vector<std::string>& args : {std::vector<std::string>{"--count", "2", "--interval", "0.001", "watch"},
                                                 {"--count", "2", "watch", "--interval", "0.001"}}) {
        const Outcome o = Run(args);
        EXPECT_EQ(o.exit, 0) << o.err;
        EXPECT_NE(o.out.find("samples 2, "), std::string::npos) << o.out;
    }
    Outcome o = Run({"--type", "height", "read", "-o", "h.cfg"});
    ASSERT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(Slurp(folder / "h.cfg").substr(0, 26), "*** KD4410 CONFIG ***\r\nh\r\n");
    o = Run({"--yes", "--max-error", "1", "zero"});  // the simulated reading is far from zero
    EXPECT_EQ(o.exit, 1);
    EXPECT_NE(o.err.find("exceeds --max-error 1 kPa"), std::string::npos) << o.err;
}

// Nothing runs: the line names the option, the commands it belongs to and the one given.
TEST_F(CommandLine, ACommandsOptionGivenToAnotherIsRefused) {
    ChangedFile();
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    for (const Case& c : {
             Case{{"read", "--since", "2026-01-01"}, "read does not take --since; it is an option of history"},
             Case{{"--since", "2026-01-01", "read"}, "read does not take --since; it is an option of history"},
             Case{{"info", "--dry-run"}, "info does not take --dry-run; it is an option of write"},
             Case{{"--yes", "write", "f.cfg"}, "write does not take --yes; it is an option of zero"},
             Case{{"history", "--count", "3"}, "history does not take --count; it is an option of watch"},
             Case{{"--max-error", "1", "list"}, "list does not take --max-error; it is an option of zero"},
             Case{{"diff", "f.cfg", "--append"}, "diff does not take --append; it is an option of watch"},
             Case{{"read", "--csv", "x.csv"}, "read does not take --csv; it is an option of watch and history"},
             Case{{"list", "-o", "a.cfg"}, "list does not take -o; it is an option of read and report"},
             // Two commands have their own --csv and -o: before the command name neither can be told.
             Case{{"--csv", "w.csv", "watch"}, "write --csv after the command name (kd4410ctl watch --csv ...)"},
             Case{{"-o", "a.cfg", "read"}, "write -o after the command name (kd4410ctl read -o ...)"},
         }) {
        SCOPED_TRACE(c.args.front() + " " + c.args[1]);
        const Outcome o = Run(c.args);
        EXPECT_EQ(o.exit, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
        EXPECT_FALSE(SentSomething());
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "a.cfg"));
    EXPECT_FALSE(std::filesystem::exists(folder / "w.csv"));
}

}  // namespace
