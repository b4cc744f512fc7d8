// A plant database that takes the connection and then never answers costs the tool no more than
// --plant-wait at its end: the write itself never waits for it, its records are all in the
// local history when the tool exits, and the tool still succeeds.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#endif

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ctl/HistoryFile.h"

namespace {

using namespace testsupport;
using Clock = std::chrono::steady_clock;

#ifdef _WIN32

TEST(PlantWait, ASilentPlantCostsAtMostThePlantWait) {
    GTEST_SKIP() << "the silent server is a POSIX socket; the plant database's tests run in the Linux build";
}

#else

constexpr int Units = 16;

// Listens on 127.0.0.1, accepts every connection and holds it without a word until it ends.
class SilentServer {
public:
    SilentServer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 64) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Accept(); });
    }
    ~SilentServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (int s : held_) close(s);
        if (listener_ >= 0) close(listener_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int port() const { return port_; }
    int accepted() const { return accepted_; }

private:
    void Accept() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const int s = accept(listener_, nullptr, nullptr);
            if (s >= 0) {
                held_.push_back(s);
                ++accepted_;
            }
        }
    }

    int listener_ = -1, port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::vector<int> held_;  // the accepting thread's until it is joined
    std::thread thread_;
};

class PlantWait : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(std::filesystem::path(KD4410CTL).parent_path() / "kd4410-plant.so"))
            GTEST_SKIP() << "this build has no plant database client (kd4410-plant.so, KD4410_WITH_LIBPQ)";
        for (int k = 0; k < 2; ++k) std::ofstream(folder / ("f" + std::to_string(k) + ".cfg"), std::ios::binary) << FleetConfigText(k);
    }
    std::map<std::string, std::string> Environment() const {
        return {{"KD4410_SIM_EEPROM", folder / "eeprom.bin"}, {"KD4410_SIM_DEVICES", std::to_string(Units)},
                {"LD_LIBRARY_PATH", ""},                      {"XDG_STATE_HOME", folder / "state"},
                {"XDG_DATA_HOME", folder / "data"},           {"PGCONNECT_TIMEOUT", ""},
                {"PGPASSFILE", folder / "no-pgpass"},         {"PGSERVICEFILE", folder / "no-service"}};
    }
    // The files alternate, so that every write really writes.
    struct Timed {
        Outcome outcome;
        double seconds;
        int64_t records;  // records this run added to the local history
    };
    Timed Write(std::vector<std::string> extra) {
        int64_t before = 0;
        if (std::filesystem::exists(HistoryPath())) before = HistoryFile(HistoryPath()).Number("SELECT count(*) FROM records");
        std::vector<std::string> args{"--simulator", "--all"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"write", "f" + std::to_string(writes_++ % 2) + ".cfg"});
        const auto start = Clock::now();
        Outcome o = RunProgram(KD4410CTL, args, Environment(), folder.text());
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const int64_t after = HistoryFile(HistoryPath()).Number("SELECT count(*) FROM records");
        return {std::move(o), seconds, after - before};
    }
    std::string HistoryPath() const { return folder / "data/kd4410/history.sqlite"; }

    TempFolder folder;
    int writes_ = 0;
};

TEST_F(PlantWait, ASilentPlantCostsAtMostThePlantWait) {
    SilentServer server;
    ASSERT_NE(server.port(), 0) << "no socket to listen on";
    const std::string url = "postgresql://kd4410@127.0.0.1:" + std::to_string(server.port()) + "/plant";
    constexpr double Slack = 0.75;

    const Timed local = Write({});
    ASSERT_EQ(local.outcome.exit, 0) << local.outcome.err;
    EXPECT_EQ(local.records, 2 * Units);

    struct Case {
        std::vector<std::string> options;
        double bound;
    };
    const Case cases[] = {{{"--database", url}, 2.0}, {{"--database", url, "--plant-wait", "0.5"}, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE("--plant-wait " + std::to_string(c.bound));
        const Timed plant = Write(c.options);
        EXPECT_EQ(plant.outcome.exit, 0) << plant.outcome.err;
        // Every started and ended record in the local file by the time the tool has ended.
        EXPECT_EQ(plant.records, 2 * Units);
        EXPECT_LT(plant.seconds - local.seconds, c.bound + Slack)
            << "without the plant " << local.seconds << " s, with it " << plant.seconds << " s";
        // Told that the records wait for the next run, without the URL's secrets or a crash.
        EXPECT_NE(plant.outcome.err.find("kd4410ctl history --sync"), std::string::npos) << plant.outcome.err;
    }
    EXPECT_GT(server.accepted(), 0) << "the tool never tried the plant database";
}

#endif

}  // namespace
