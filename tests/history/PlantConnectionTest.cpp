// A bench's connection never hangs: a server that accepts and stays silent is given up at the
// connect deadline, an interrupt from another thread ends a connect or a send in flight at once
// (also when the server's process stopped); a restarted server is connected again; and TLS is
// verified against the CA the bench trusts.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "history/PlantTestServer.h"

namespace history {
namespace {

using namespace planttest;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A TCP socket on 127.0.0.1 that takes connections and never says a word.
class SilentServer {
public:
    SilentServer() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(socket_, 4) == 0 &&
            getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~SilentServer() {
        if (accepted_ >= 0) close(accepted_);
        close(socket_);
    }
    std::string Url() const { return "postgresql://nobody@127.0.0.1:" + std::to_string(port_) + "/none"; }
    int port() const { return port_; }
    // Takes the client's connection and waits for its first bytes (it then waits for an answer).
    bool TakeFirstWords() {
        pollfd listening{socket_, POLLIN, 0};
        if (poll(&listening, 1, 10000) != 1) return false;
        accepted_ = accept(socket_, nullptr, nullptr);
        pollfd talking{accepted_, POLLIN, 0};
        return accepted_ >= 0 && poll(&talking, 1, 10000) == 1;
    }

private:
    int socket_ = socket(AF_INET, SOCK_STREAM, 0);
    int accepted_ = -1;
    int port_ = 0;
};

// Waits (yielding, bounded) until the client waits for the server.
bool UntilWaiting(const PlantDatabase& plant) {
    for (const auto end = Clock::now() + 10s; Clock::now() < end;) {
        if (plant.Waiting()) return true;
        std::this_thread::yield();
    }
    return false;
}

template <typename T>
double SecondsUntil(std::future<T>& result) {
    const auto start = Clock::now();
    result.wait();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The deadline is ours (5 s unless told), or the URL's connect_timeout.
TEST(PlantConnection, ASilentServerIsGivenUpAtTheDeadline) {
    SilentServer silent;
    const std::pair<std::string, PlantTimeouts> cases[] = {{silent.Url(), {.connect = 1000ms}},
                                                           {silent.Url() + "?connect_timeout=1", {}}};
    for (const auto& [url, timeouts] : cases) {
        PlantDatabase plant(url, timeouts);
        const auto start = Clock::now();
        const std::string error = plant.Connect();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_EQ(error, "no answer from the plant database at " + url + " within 1 s");
        EXPECT_GE(seconds, 0.9) << url;
        EXPECT_LT(seconds, 3.0) << url;
    }
}

TEST(PlantConnection, AnInterruptEndsTheConnectingAtOnceAndEveryCallAfterIt) {
    SilentServer silent;
    PlantDatabase plant(silent.Url());  // its deadline 5 s
    auto connecting = std::async(std::launch::async, [&plant] { return plant.Connect(); });
    ASSERT_TRUE(silent.TakeFirstWords());
    ASSERT_TRUE(UntilWaiting(plant));
    plant.Interrupt();
    EXPECT_LT(SecondsUntil(connecting), 2.0);
    EXPECT_EQ(connecting.get(), "the plant database was given up (interrupted)");
    EXPECT_EQ(plant.Send({FullRecord("later")}).error, "the plant database was given up (interrupted)");
}

// Resumes a stopped process however the test ends.
struct Resume {
    pid_t pid;
    ~Resume() { kill(pid, SIGCONT); }
};

// The client library's messages may quote the address; what reaches the user never shows its password.
TEST(PlantConnection, NoMessageShowsThePassword) {
    const int closed = SilentServer().port();  // nothing listens there any more
    const std::string port = std::to_string(closed);
    for (const std::string& url : {"postgresql://bench:pa%zzss@127.0.0.1:" + port + "/db",
                                  "postgresql://bench:s3cret@127.0.0.1:" + port + "/db?sslmode=nonsense",
                                  "postgresql://bench:s3cret@127.0.0.1:" + port + "/db",
                                  "host=127.0.0.1 port=" + port + " password='s3cret' sslmode=nonsense",
                                  "host=127.0.0.1 port=" + port + " password=s3cret"}) {
        std::string error;
        const auto plant = MakePlantDatabase(url, error);
        if (plant) error = plant->Send({FullRecord("x")}).error;
        EXPECT_NE(error, "") << url;
        EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
        EXPECT_EQ(error.find("zz"), std::string::npos) << error;
        EXPECT_NE(error.find("***"), std::string::npos) << error;
    }
}

class PlantServerProcess : public PlantTest {};

TEST_F(PlantServerProcess, AnInterruptEndsASendToAStoppedServerProcessAtOnce) {
    PlantDatabase plant(Database("stopped_backend"));
    ASSERT_EQ(plant.Send({FullRecord("first")}).error, "");
    const pid_t backend = plant.BackendPid();
    ASSERT_GT(backend, 0);
    ASSERT_EQ(kill(backend, SIGSTOP), 0);
    {
        const Resume resume{backend};
        auto sending = std::async(std::launch::async, [&plant] { return plant.Send({FullRecord("second")}); });
        ASSERT_TRUE(UntilWaiting(plant));
        plant.Interrupt();
        EXPECT_LT(SecondsUntil(sending), 2.0);
        EXPECT_EQ(sending.get().error, "the plant database was given up (interrupted)");
    }
    EXPECT_EQ(Sql(plant.url(), "SELECT string_agg(uid, ',') FROM kd4410_records").value, "first");
}

// The connection a server's restart broke is made again by the next call, which goes through.
TEST_F(PlantServerProcess, AServerRestartedBetweenCallsIsConnectedAgain) {
    PlantDatabase plant(Database("restarted"));
    ASSERT_EQ(plant.Send({FullRecord("before")}).error, "");
    ASSERT_TRUE(Server().Stop());
    ASSERT_TRUE(Server().Start());
    EXPECT_EQ(plant.Send({FullRecord("after")}).error, "");
    std::vector<Record> records;
    EXPECT_EQ(plant.Fetch({"before", "after"}, records), "");
    EXPECT_EQ(records.size(), 2u);
}

class PlantTls : public PlantTest {
protected:
    void SetUp() override {
        PlantTest::SetUp();
        if (!Certificates().unavailable().empty()) GTEST_SKIP() << Certificates().unavailable();
    }
};

TEST_F(PlantTls, TheServerIsVerifiedAgainstTheAuthorityTheBenchTrusts) {
    const std::string url = Database("tls");
    const std::string verified = url + "?sslmode=verify-full&sslrootcert=" + Certificates().authority();
    PlantDatabase plant(verified);
    ASSERT_EQ(plant.Send({FullRecord("over-tls")}).error, "");
    EXPECT_EQ(Sql(verified, "SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()").value, "t");

    const std::string forged = url + "?sslmode=verify-full&sslrootcert=" + Certificates().otherAuthority();
    const std::string error = PlantDatabase(forged).Send({FullRecord("not-over-tls")}).error;
    EXPECT_NE(error.find("certificate verify failed"), std::string::npos) << error;
    EXPECT_EQ(Sql(url, "SELECT count(*) FROM kd4410_records").value, "1");
}

}  // namespace
}  // namespace history
