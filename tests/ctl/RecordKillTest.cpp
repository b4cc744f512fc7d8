// No transmitter changes without its record, whenever the tool dies: `--all write` over sixteen
// simulated transmitters, killed (SIGKILL, nothing runs after it) at random moments through the
// write. Every unit whose EEPROM changed in a run has that run's started write record in the
// history, and the history stays sound and its chain whole after all the kills.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <thread>

#include "ctl/HistoryFile.h"

namespace {

using namespace testsupport;

#ifdef _WIN32

TEST(RecordKill, EveryChangedTransmitterHasItsStartedRecord) {
    GTEST_SKIP() << "kills the tool with SIGKILL at random moments: POSIX only, run in the Linux build";
}

#else

constexpr int Units = 16;
// A run takes a fifth of a second or less; some forty of sixty runs are killed while writing.
constexpr int Runs = 60;
// Fixed, so that a failing order of moments comes again (the machine's timing varies it still).
constexpr unsigned Seed = 4410;

class RecordKill : public ::testing::Test {
protected:
    std::map<std::string, std::string> Environment() const {
        return {{"KD4410_SIM_EEPROM", folder / "eeprom.bin"}, {"KD4410_SIM_DEVICES", std::to_string(Units)},
                {"LD_LIBRARY_PATH", ""},                      {"XDG_STATE_HOME", folder / "state"},
                {"XDG_DATA_HOME", folder / "data"}};
    }
    std::string HistoryPath() const { return folder / "data/kd4410/history.sqlite"; }

    // kd4410ctl started with args, not waited for.
    pid_t Start(const std::vector<std::string>& args) const {
        const std::map<std::string, std::string> env = Environment();
        const std::string program = KD4410CTL, out = folder / ".stdout", err = folder / ".stderr";
        const std::string dir = folder.text();
        const pid_t child = fork();
        if (child == 0) {
            for (const auto& [name, value] : env) {
                if (value.empty()) unsetenv(name.c_str());
                else setenv(name.c_str(), value.c_str(), 1);
            }
            const int in = open("/dev/null", O_RDONLY);
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(in, 0);
            dup2(o, 1);
            dup2(e, 2);
            if (chdir(dir.c_str()) != 0) _exit(126);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        return child;
    }
    std::vector<std::string> Eeproms() const {
        std::vector<std::string> all;
        for (int i = 0; i < Units; ++i) all.push_back(Slurp(UnitEeprom(folder, i)));
        return all;
    }

    TempFolder folder;
};

TEST_F(RecordKill, EveryChangedTransmitterHasItsStartedRecord) {
    for (int k = 0; k < 2; ++k) std::ofstream(folder / ("f" + std::to_string(k) + ".cfg"), std::ios::binary) << FleetConfigText(k);
    // Two unkilled writes first: the first gives every unit its EEPROM file and the history its
    // start, the second tells how long a write takes.
    std::chrono::steady_clock::duration writeTime{};
    for (const char* file : {"f0.cfg", "f1.cfg"}) {
        const auto start = std::chrono::steady_clock::now();
        const Outcome o = RunProgram(KD4410CTL, {"--simulator", "--all", "write", file}, Environment(), folder.text());
        writeTime = std::chrono::steady_clock::now() - start;
        ASSERT_EQ(o.exit, 0) << o.err;
    }

    SCOPED_TRACE("random seed " + std::to_string(Seed) + ", a write of " + std::to_string(Units) + " units takes " +
                 std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(writeTime).count()) + " ms");
    std::mt19937 random(Seed);
    // From the start of the process to a little past the end of an unkilled write.
    std::uniform_int_distribution<int64_t> moment(
        0, std::chrono::duration_cast<std::chrono::microseconds>(writeTime).count() * 6 / 5);

    int killed = 0, midWrite = 0, changedUnits = 0, unfinished = 0;
    for (int run = 0; run < Runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string file = "f" + std::to_string(run % 2) + ".cfg";
        const std::vector<std::string> before = Eeproms();
        int64_t lastId = 0;
        {
            const HistoryFile history(HistoryPath());
            ASSERT_TRUE(history.ok());
            lastId = history.Number("SELECT coalesce(max(id), 0) FROM records");
            ASSERT_GE(lastId, 0);
        }
        const pid_t child = Start({"--simulator", "--all", "write", file});
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const bool wasKilled = WIFSIGNALED(status);
        if (!wasKilled) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << Slurp(folder / ".stderr");
        }
        killed += wasKilled;

        const std::vector<std::string> after = Eeproms();
        const HistoryFile history(HistoryPath());
        ASSERT_TRUE(history.ok());
        const std::string since = " AND id > " + std::to_string(lastId);
        int changed = 0;
        for (int i = 0; i < Units; ++i) {
            if (after[i] == before[i]) continue;
            ++changed;
            const std::string serial = std::to_string(12345 + i);
            EXPECT_EQ(history.Number("SELECT count(*) FROM records WHERE phase = 'started' AND operation = 'write'"
                                     " AND serial = " + serial + " AND file_name = '" + file + "'" + since),
                      1)
                << "unit " << serial << " changed in this run without its started record";
        }
        // Started records whose end the kill took: the outcome unknown.
        const int64_t open = history.Number(
            "SELECT count(*) FROM records s WHERE s.phase = 'started'" + since +
            " AND NOT EXISTS (SELECT 1 FROM records e WHERE e.phase = 'ended' AND e.refers_to = s.uid)");
        changedUnits += changed;
        unfinished += int(open);
        if (wasKilled && (open > 0 || (changed > 0 && changed < Units))) ++midWrite;
    }
    std::cout << "[ counts   ] " << Runs << " runs, " << killed << " killed, " << midWrite << " killed mid-write, "
              << changedUnits << " unit writes that changed the EEPROM, " << unfinished
              << " started records left without an end (seed " << Seed << ")" << std::endl;
    // A test that never hits the window proves nothing.
    EXPECT_GT(midWrite, 0) << "no kill landed while the fleet was being written";

    const Outcome verify = RunProgram(KD4410CTL, {"history", "--verify"}, Environment(), folder.text());
    EXPECT_EQ(verify.exit, 0) << verify.out << verify.err;
    const HistoryFile history(HistoryPath());
    EXPECT_EQ(history.Integrity(), "ok");
}

#endif

}  // namespace
