// kd4410ctl end to end on the simulated library: commands, several transmitters, faults,
// invalid files and every exit code.
#include <gtest/gtest.h>

#include <cctype>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "device/ByteCodec.h"
#include "device/EepromMap.h"
#include "ctl/ToolRunner.h"
#include "platform/LocalTime.h"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

// Each test gets a new fixture, so its TempFolder holds a fresh simulated EEPROM, state and data
// folder, and nothing one test writes is seen by another.
class Tool : public ::testing::Test {
protected:
    // Runs kd4410ctl in the test folder with the simulator's EEPROM file and the XDG state and
    // data folders inside it and LD_LIBRARY_PATH given as empty, so no user state and no installed
    // library reaches the run.
    Outcome Run(std::vector<std::string> args, std::map<std::string, std::string> extra = {}) {
        std::map<std::string, std::string> env = {{"KD4410_SIM_EEPROM", eeprom()}, {"LD_LIBRARY_PATH", ""},
                                                  {"XDG_STATE_HOME", folder / "state"},
                                                  {"XDG_DATA_HOME", folder / "data"}};
        // Entries in extra replace the defaults with the same name: the non-ASCII test moves
        // KD4410_SIM_EEPROM this way.
        for (const auto& [k, v] : extra) env[k] = v;
        // --simulator goes in front of every argument list, so the global options a test passes,
        // such as --all or --serial, follow it.
        args.insert(args.begin(), "--simulator");
        return RunProgram(BuiltFile(KD4410CTL), args, env, folder.text());
    }
    // The first unit's EEPROM image; with KD4410_SIM_DEVICES at 3, a write to serial 12346 lands
    // in eeprom-2.bin and leaves this file absent.
    std::string eeprom() const { return folder / "eeprom.bin"; }
    // Binary mode keeps the "\r\n" line ends of the configuration texts byte for byte; the full
    // path is returned for commands that take one.
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(PathFromText(folder / name), std::ios::binary) << text;
        return folder / name;
    }
    // Raw bytes, so a test can decode a float at a device::ee address with LoadFloatLE.
    std::vector<uint8_t> Eeprom(const std::string& file) {
        const std::string bytes = Slurp(folder / file);
        return {bytes.begin(), bytes.end()};
    }
    // Counts lines from 1; getline drops the '\n' but keeps the '\r' of a CRLF file, which is why
    // the expected lines end in "\r".
    static std::string Line(const std::string& text, int n) {
        std::istringstream in(text);
        std::string line;
        for (int i = 0; i < n; ++i) std::getline(in, line);
        return line;
    }
    static std::string ConfigText(const std::string& lower1 = "20000", const std::string& mode4 = "4",
                                  const std::string& gravity = "1000") {
        return "*** KD4410 CONFIG ***\r\np\r\n" + gravity + "\r\n40000\r\n" + lower1 +
               "\r\n1\r\n80000\r\n60000\r\n2\r\n70000\r\n30000\r\n3\r\n90000\r\n10000\r\n" + mode4 + "\r\n";
    }

    TempFolder folder;
};

// What a new user does first, from list to three files of three transmitters.
TEST_F(Tool, TheFirstSessionOfANewUser) {
    // One simulated transmitter unless KD4410_SIM_DEVICES says otherwise; each line is index then
    // serial.
    Outcome o = Run({"list"});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(o.out, "0 12345\n");

    ASSERT_EQ(Run({"read", "-o", "a.cfg"}).exit, 0);
    std::string a = Slurp(folder / "a.cfg");
    EXPECT_EQ(Line(a, 1), "*** KD4410 CONFIG ***\r");
    EXPECT_EQ(Line(a, 2), "p\r");
    EXPECT_EQ(Line(a, 5), "20000.000000\r");
    // "20000.000000" is 12 characters; the rest of the file stays as read.
    a.replace(a.find("20000.000000"), 12, "25000.000000");
    Write("a.cfg", a);

    // diff exits 1 when the file and the transmitter differ and shows Pa as kPa: 25000 Pa is
    // 25.000 kPa.
    o = Run({"diff", "a.cfg"});
    EXPECT_EQ(o.exit, 1);
    EXPECT_EQ(o.out, "output 1 lower value: file 25.000 kPa, transmitter 20.000 kPa\n");

    o = Run({"write", "a.cfg"});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_NE(o.out.find("written and verified"), std::string::npos);
    // The first float at eeOutputs is output 1's lower value, though the file puts the higher
    // value first.
    EXPECT_EQ(device::LoadFloatLE(&Eeprom("eeprom.bin")[device::eeOutputs]), 25000.0f);
    EXPECT_EQ(Run({"diff", "a.cfg"}).exit, 0);

    o = Run({"zero", "--yes"});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_NE(o.out.find("transmitter 12345: Zero error is: "), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("old offset 0.000 kPa (0 Pa), new offset "), std::string::npos) << o.out;
    // Only that the zero moved the offset is checked; its value depends on the simulated reading.
    EXPECT_NE(device::LoadFloatLE(&Eeprom("eeprom.bin")[device::eeZeroOffset]), 0.0f);

    o = Run({"watch", "--count", "5", "--csv", "w.csv", "--interval", "0.001"});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_NE(o.out.find("samples 5, min "), std::string::npos);
    const std::string csv = Slurp(folder / "w.csv");
    EXPECT_EQ(Line(csv, 1), "time,utc_offset,value_pa,value,unit,out1,out2,out3,out4");
    std::vector<std::string> fields;
    std::istringstream row(Line(csv, 6));
    for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
    ASSERT_EQ(fields.size(), 9u) << Line(csv, 6);
    EXPECT_EQ(fields[0].size(), 23u);  // 2026-12-10T15:27:36.035
    EXPECT_EQ(fields[0][10], 'T');
    EXPECT_EQ(fields[1].size(), 6u);  // +00:00
    EXPECT_EQ(fields[4], "kPa");
    for (size_t i = 5; i < 9; ++i) EXPECT_TRUE(fields[i] == "0" || fields[i] == "1") << fields[i];
    EXPECT_EQ(Line(csv, 7), "");

    // {serial} makes one output file per unit; a fixed name is refused with --all.
    o = Run({"--all", "read", "-o", "unit-{serial}.cfg"}, {{"KD4410_SIM_DEVICES", "3"}});
    EXPECT_EQ(o.exit, 0) << o.err;
    for (const char* serial : {"12345", "12346", "12347"})
        EXPECT_TRUE(fs::exists(folder / (std::string("unit-") + serial + ".cfg"))) << serial;
    EXPECT_NE(o.out.find("3 transmitters: 3 ok (12345, 12346, 12347), 0 failed, 0 not answering"), std::string::npos)
        << o.out;
    // The first keeps what was written to it; the others are factory-fresh.
    EXPECT_EQ(Line(Slurp(folder / "unit-12345.cfg"), 5), "25000.000000\r");
    // Written in the earlier steps, 12345 keeps 25000; 12346 has only the factory image.
    EXPECT_EQ(Line(Slurp(folder / "unit-12346.cfg"), 5), "20000.000000\r");
}

TEST_F(Tool, SeveralTransmittersAreListedChosenBySerialAndWrittenInTurn) {
    const std::map<std::string, std::string> three = {{"KD4410_SIM_DEVICES", "3"}};
    Outcome o = Run({"list"}, three);
    EXPECT_EQ(o.out, "0 12345\n1 12346\n2 12347\n");
    o = Run({"--json", "list"}, three);
    const nlohmann::json list = nlohmann::json::parse(o.out);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1]["serial"], 12346);

    Write("b.cfg", ConfigText("15000"));
    o = Run({"--serial", "12346", "write", "b.cfg"}, three);
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(device::LoadFloatLE(&Eeprom("eeprom-2.bin")[device::eeOutputs]), 15000.0f);
    // eeprom.bin absent shows no write reached unit 12345.
    EXPECT_FALSE(fs::exists(eeprom()));  // the first was not touched

    // b.cfg matches 12346 only; 12345 and 12347 still hold 20000 against 15000, and any differing
    // unit gives exit 1.
    o = Run({"--all", "diff", "b.cfg"}, three);
    EXPECT_EQ(o.exit, 1);  // two of three differ
    EXPECT_NE(o.out.find("12346: ok"), std::string::npos);
    EXPECT_NE(o.out.find("12347: differs"), std::string::npos);

    // An unknown serial and an index past the last unit both end with exit 3; --device counts from
    // 0, so 2 is the third unit.
    o = Run({"--serial", "999", "info"}, three);
    EXPECT_EQ(o.exit, 3);
    EXPECT_NE(o.err.find("serial number 999"), std::string::npos);
    EXPECT_EQ(Run({"--device", "2", "info"}, three).exit, 0);
    EXPECT_EQ(Run({"--device", "3", "info"}, three).exit, 3);
}

TEST_F(Tool, JsonOfInfoReadAndDiff) {
    Outcome o = Run({"--json", "--unit", "bar", "info"});
    ASSERT_EQ(o.exit, 0) << o.err;
    // Even one transmitter gives a JSON array, hence .at(0).
    nlohmann::json j = nlohmann::json::parse(o.out).at(0);  // one shape: a list, also of one
    EXPECT_EQ(j["serial"], 12345);
    EXPECT_EQ(j["unit"], "bar");
    EXPECT_EQ(j["nominal_range"], 1.0);
    o = Run({"--json", "--unit", "mm", "read"});
    j = nlohmann::json::parse(o.out).at(0);
    EXPECT_EQ(j["outputs"][0]["lower_pa"], 20000.0);
    // 20000 Pa over 1000 kg/m3 times g is about 2039.4 mm; the exact 2039.0 shows the value comes
    // out whole.
    EXPECT_EQ(j["outputs"][0]["lower"], 2039.0);  // 20000 Pa of water at 1000 kg/m3
    Write("c.cfg", ConfigText("20000", "3"));
    o = Run({"--json", "diff", "c.cfg"});
    EXPECT_EQ(o.exit, 1);
    j = nlohmann::json::parse(o.out).at(0);
    EXPECT_EQ(j["equal"], false);
    // Only output 4's mode changed, 4 to 3, so it is the first and only difference.
    EXPECT_EQ(j["differences"][0]["field"], "output 4 mode");
}

TEST_F(Tool, ATransmitterThatDoesNotAnswerIsReportedWithExit4AndAnAbsentOneWith3) {
    struct Case {
        const char* variable;
        int exit;
        const char* says;
    };
    // A silent unit and one with a bad checksum both count as not answering (exit 4); no attached
    // unit at all is exit 3.
    for (const Case& c : {Case{"KD4410_SIM_SILENT", 4, "does not answer"},
                          Case{"KD4410_SIM_BAD_CHECKSUM", 4, "does not answer"},
                          Case{"KD4410_SIM_NO_DEVICE", 3, "no transmitter is attached"}}) {
        const Outcome o = Run({"read"}, {{c.variable, "1"}});
        EXPECT_EQ(o.exit, c.exit) << c.variable;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        // One newline in stderr: the fault is a single line.
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << "one line: " << o.err;
    }
    EXPECT_EQ(Run({"list"}, {{"KD4410_SIM_NO_DEVICE", "1"}}).exit, 3);
}

// Exchanges before the write: connect (2), serial (1), the read before writing (16); the
// write itself: command 2, gravity, outputs, command 1; then the read-back.
TEST_F(Tool, AWriteThatStopsHalfWayFailsAndNamesWhatWasNotVerified) {
    Write("d.cfg", ConfigText("21000"));
    // 19 exchanges come before the write, so a failure after 21 lets command 2 and the gravity
    // through and stops before the outputs.
    Outcome o = Run({"write", "d.cfg"}, {{"KD4410_SIM_FAIL_AFTER", "21"}});
    EXPECT_EQ(o.exit, 4);
    EXPECT_NE(o.err.find("specific gravity written, outputs 1-4 not verified"), std::string::npos) << o.err;

    // The first run wrote the gravity; removing the image starts the second write from the same
    // state.
    fs::remove(eeprom());
    o = Run({"write", "d.cfg"}, {{"KD4410_SIM_FAIL_AFTER", "30"}});
    EXPECT_EQ(o.exit, 4);
    EXPECT_NE(o.err.find("output 2 higher value and the fields after it not verified"), std::string::npos) << o.err;
}

TEST_F(Tool, AnInvalidFileEndsWithExit2NamingFileAndLineAndNothingIsSent) {
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    };
    const std::string good = ConfigText();
    for (const Case& c : {Case{"short", good.substr(0, good.find("70000")), "e.cfg:10: the file ends early"},
                          Case{"header", "*** KD4410 CONFIG *** \r\n" + good.substr(good.find("p\r")),
                               "e.cfg:1: not a configuration file"},
                          Case{"lower above higher", ConfigText("50000"), "e.cfg:5: output 1: lower value 50000"},
                          Case{"gravity", ConfigText("20000", "4", "5"), "e.cfg:3: specific gravity 5"},
                          Case{"mode", ConfigText("20000", "7"), "e.cfg:15: expected the output 4 mode, a whole number 0..4, found \"7\""}}) {
        SCOPED_TRACE(c.name);
        Write("e.cfg", c.text);
        const std::string log = folder / "frames.log";
        // Both commands must check the file before any exchange: an empty or missing frame log
        // proves nothing was sent.
        for (const char* command : {"write", "diff"}) {
            const Outcome o = Run({command, "e.cfg"}, {{"KD4410_SIM_LOG", log}});
            EXPECT_EQ(o.exit, 2);
            EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
            EXPECT_FALSE(fs::exists(log) && fs::file_size(log) > 0) << "something was sent";
        }
    }
    EXPECT_EQ(Run({"write", "missing.cfg"}).exit, 2);
}

TEST_F(Tool, BadUsageEndsWithExit2AndZeroWithoutATerminalWritesNothing) {
    EXPECT_EQ(Run({}).exit, 2);
    EXPECT_EQ(Run({"frobnicate"}).exit, 2);
    EXPECT_EQ(Run({"--unit", "furlong", "info"}).exit, 2);
    EXPECT_EQ(Run({"--all", "--device", "1", "info"}).exit, 2);
    EXPECT_EQ(Run({"--json", "watch"}).exit, 2);
    // Every unit would write one.cfg, so the tool refuses before starting.
    EXPECT_EQ(Run({"--all", "read", "-o", "one.cfg"}).exit, 2);  // each would replace the one before
    const std::string log = folder / "frames.log";
    // Without --yes and with no terminal to ask on, zero refuses: the frame log is not even
    // created.
    const Outcome o = Run({"zero"}, {{"KD4410_SIM_LOG", log}});
    EXPECT_EQ(o.exit, 2);
    EXPECT_NE(o.err.find("--yes"), std::string::npos);
    EXPECT_FALSE(fs::exists(log));
    EXPECT_EQ(Run({"--help"}).exit, 0);
    // rfind at 0 tests that the output starts with "kd4410ctl ".
    EXPECT_EQ(Run({"--version"}).out.rfind("kd4410ctl ", 0), 0u);
}

TEST_F(Tool, WithoutItsLibraryTheToolEndsWithExit3) {
    // A copy alone in a folder finds no libmpusbapi.so (mpusbapi.dll) beside it.
    const std::string lonely = folder / ("lonely/" + ProgramFileName("kd4410ctl"));
    fs::create_directories(PathFromText(lonely).parent_path());
    fs::copy_file(PathFromText(BuiltFile(KD4410CTL)), PathFromText(lonely));
    // The empty LD_LIBRARY_PATH leaves the copy nothing to find.
    const Outcome o = RunProgram(lonely, {"list"}, {{"LD_LIBRARY_PATH", ""}}, folder.text());
    EXPECT_EQ(o.exit, 3);
    EXPECT_NE(o.err.find("cannot load the USB library"), std::string::npos) << o.err;
    // --simulator does not help without a library either: still exit 3.
    EXPECT_EQ(RunProgram(lonely, {"--simulator", "list"}, {}, folder.text()).exit, 3);
}

// The library found first in the search answers, as for the window. On Windows the program's
// own folder comes first whatever PATH says, so there a copy without a library beside it finds
// the one PATH names first.
TEST_F(Tool, TheSimulatorEarlierInTheSearchTakesTheLibrarysPlace) {
#ifdef _WIN32
    // On Windows the simulator's folder goes in front of PATH, and the program runs from a folder
    // with no library of its own.
    const std::string search = "PATH", first = BuiltFile(KD4410_SIM_DIR) + ";" + GetEnvironment("PATH").value_or("");
    const std::string program = folder / ("alone/" + ProgramFileName("kd4410ctl"));
    fs::create_directories(PathFromText(program).parent_path());
    fs::copy_file(PathFromText(BuiltFile(KD4410CTL)), PathFromText(program));
#else
    const std::string search = "LD_LIBRARY_PATH", first = KD4410_SIM_DIR;
    const std::string program = BuiltFile(KD4410CTL);
#endif
    // No --simulator here: the simulator answers only because the search finds it first;
    // KD4410_SIM_EEPROM keeps its image in the test folder.
    const Outcome o = RunProgram(program, {"list"}, {{search, first}, {"KD4410_SIM_EEPROM", eeprom()}},
                                 folder.text());
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(o.out, "0 12345\n");
}

// A user named "Jiří Müller" with files named as he likes: the names reach the system as they
// are written, on every system (not "M?ller.cfg" through the ANSI code page).
TEST_F(Tool, FilesWithLettersBeyondAsciiInTheirNamesAreReadAndWritten) {
    const std::string own = folder / "Jiří Müller";
    fs::create_directories(PathFromText(own));
    // The EEPROM image too has a non-ASCII name, inside a folder named with one.
    const std::map<std::string, std::string> kept = {{"KD4410_SIM_EEPROM", own + "/eeprom-ř.bin"}};
    Outcome o = Run({"read", "-o", "Müller.cfg"}, kept);
    ASSERT_EQ(o.exit, 0) << o.err;
    EXPECT_TRUE(fs::is_regular_file(PathFromText(folder / "Müller.cfg")));
    o = Run({"diff", "Müller.cfg"}, kept);
    EXPECT_EQ(o.exit, 0) << o.err << o.out;

    const std::string file = own + "/zkouška-č.cfg";
    Write("Jiří Müller/zkouška-č.cfg", ConfigText("21000"));
    o = Run({"write", file}, kept);
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_TRUE(fs::is_regular_file(PathFromText(own + "/eeprom-ř.bin")));
    EXPECT_EQ(Run({"diff", file}, kept).exit, 0);
    o = Run({"read", "-o", own + "/řízení.cfg"}, kept);
    EXPECT_EQ(o.exit, 0) << o.err;
    // The header with its CRLF is 23 bytes.
    EXPECT_EQ(Slurp(own + "/řízení.cfg").substr(0, 23), "*** KD4410 CONFIG ***\r\n");
    // The 21000 written from the Czech-named file is read back under another non-ASCII name.
    EXPECT_EQ(Line(Slurp(own + "/řízení.cfg"), 5), "21000.000000\r");
}

// text has exactly the shape of pattern, where '9' stands for any digit and '*' for a sign.
bool HasShape(const std::string& text, const std::string& pattern) {
    // Different lengths never match: "+05:30" has the shape "*99:99", "+5:30" does not.
    if (text.size() != pattern.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char p = pattern[i], c = text[i];
        // isdigit gets an unsigned char, since bytes of a UTF-8 letter are negative as char.
        if (p == '9' ? !std::isdigit(static_cast<unsigned char>(c)) : p == '*' ? c != '+' && c != '-' : c != p)
            return false;
    }
    return true;
}

bool IsNumber(const std::string& text) {
    // Checks the characters only, not their order; that is enough to tell a number field from text
    // here.
    return !text.empty() && text.find_first_not_of("-0123456789.") == std::string::npos;
}

// watch's CSV byte for byte (LF line ends, no stray characters) and its local times with their
// offset from UTC, east and west of Greenwich and half an hour off: each time less its offset
// is now in UTC, and the CSV's time is the one shown on the screen for the same sample.
TEST_F(Tool, WatchWritesExactCsvLinesWithTheLocalTimeAndItsOffset) {
    struct Zone {
        const char* tz;
        const char* offset;
    };
    // POSIX TZ counts west as positive: "EST5" is UTC-05:00, "IST-5:30" is UTC+05:30; NST and IST
    // test half-hour offsets on both sides.
    for (const Zone& zone : {Zone{"EST5", "-05:00"}, Zone{"CET-1", "+01:00"}, Zone{"IST-5:30", "+05:30"},
                             Zone{"NST3:30", "-03:30"}, Zone{"UTC0", "+00:00"}}) {
        SCOPED_TRACE(zone.tz);
        const Outcome o = Run({"watch", "--count", "3", "--interval", "0.001", "--csv", "z.csv"}, {{"TZ", zone.tz}});
        ASSERT_EQ(o.exit, 0) << o.err;
        const std::string csv = Slurp(folder / "z.csv");
        // Removed so the next zone writes a new file, not one after the last.
        fs::remove(PathFromText(folder / "z.csv"));
        EXPECT_EQ(csv.find('\r'), std::string::npos) << "lines end in LF alone";
        ASSERT_EQ(csv.rfind("time,utc_offset,value_pa,value,unit,out1,out2,out3,out4\n", 0), 0u) << csv;
        ASSERT_EQ(csv.back(), '\n');
        // The header is skipped; stdout is read line by line beside the rows, one screen line per
        // sample.
        std::istringstream lines(csv.substr(csv.find('\n') + 1)), shown(o.out);
        int rows = 0;
        for (std::string line, screen; std::getline(lines, line); ++rows) {
            std::vector<std::string> f;
            std::istringstream fields(line);
            for (std::string field; std::getline(fields, field, ',');) f.push_back(field);
            ASSERT_EQ(f.size(), 9u) << line;
            ASSERT_TRUE(HasShape(f[0], "9999-99-99T99:99:99.999")) << line;
            ASSERT_TRUE(HasShape(f[1], "*99:99")) << line;
            EXPECT_EQ(f[1], zone.offset) << line;
            EXPECT_TRUE(IsNumber(f[2]) && IsNumber(f[3])) << line;
            EXPECT_EQ(f[4], "kPa");
            for (size_t i = 5; i < 9; ++i) EXPECT_TRUE(f[i] == "0" || f[i] == "1") << line;
            auto number = [](const std::string& text, size_t at, size_t n) { return std::stoi(text.substr(at, n)); };
            // The row's local wall time as seconds: its date as days via DaysFromCivil times
            // 86400, plus hours, minutes and seconds.
            const int64_t local = platform::DaysFromCivil(number(f[0], 0, 4), number(f[0], 5, 2), number(f[0], 8, 2)) * 86400 +
                                  number(f[0], 11, 2) * 3600 + number(f[0], 14, 2) * 60 + number(f[0], 17, 2);
            // "-03:30" gives -(3*3600 + 30*60) = -12600 s.
            const int64_t offset = (f[1][0] == '-' ? -1 : 1) * (number(f[1], 1, 2) * 3600 + number(f[1], 4, 2) * 60);
            // Local time less its offset is UTC: 15:27:36 at +05:30 is 09:57:36 UTC; within 300 s
            // of now allows for a slow run.
            EXPECT_LE(std::llabs(local - offset - static_cast<int64_t>(std::time(nullptr))), 300) << line;
            ASSERT_TRUE(std::getline(shown, screen)) << o.out;
            // The screen line starts with the 23-character time, the 6-character offset and a
            // space: 30 characters.
            EXPECT_EQ(screen.substr(0, 30), line.substr(0, 23) + zone.offset + " ") << screen;
        }
        EXPECT_EQ(rows, 3);
    }
}

}  // namespace
