// The program ends when its main window closes or a termination signal arrives, whatever else
// is open: the trend and history windows, the report's preview, a file dialog, the About box,
// a message box and the box a handler shows after it; and at once while the plant database it
// sends its records to never answers. Each case runs the window program as a
// process (kd4410_scripted: RunWindowProgram with the scene set up) on the simulated
// transmitter, offscreen, with the poll running.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "files/Settings.h"
#include "lang/Utf16Ini.h"
#include "support/TempFolder.h"

#ifndef _WIN32
#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace {

using Clock = std::chrono::steady_clock;

#ifndef _WIN32
// A child process whose standard output the test reads; killed and reaped when the object goes.
class Program {
public:
    explicit Program(std::vector<std::string> arguments) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        out_ = out[0];
    }
    ~Program() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return pid_ > 0; }
    void Signal(int signal) const { ::kill(pid_, signal); }
    // The files the process has mapped (its libraries among them); "" where /proc has none.
    std::string Mapped() const {
        std::ifstream maps("/proc/" + std::to_string(pid_) + "/maps");
        return std::string(std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>());
    }

    // The next line of output; "" when the program ended or the bound passed first.
    std::string ReadLine(std::chrono::seconds bound) {
        const auto deadline = Clock::now() + bound;
        while (Clock::now() < deadline) {
            if (const size_t end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            if (!Await(deadline)) return {};
        }
        return {};
    }

    // Whether the program ended within the bound; its wait status then in status.
    bool Ended(std::chrono::seconds bound, int& status) {
        const auto deadline = Clock::now() + bound;
        do {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                return true;
            }
            Await(std::min(deadline, Clock::now() + std::chrono::milliseconds(50)));
        } while (Clock::now() < deadline);
        return false;
    }

private:
    // Waits until output arrives, the output closes or the deadline; false once it is closed.
    bool Await(Clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd fd{out_, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) return true;
        char chunk[256];
        const ssize_t got = ::read(out_, chunk, sizeof chunk);
        if (got <= 0) return false;
        buffer_.append(chunk, static_cast<size_t>(got));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    bool ended_ = false;
    std::string buffer_;
};
#endif

#ifndef _WIN32
// Starts the scripted program with scene; "" once the scene stands, else why not.
std::string StartScene(Program& program, const char* scene) {
    if (!program.started()) return "not started";
    const std::string line = program.ReadLine(std::chrono::seconds(60));
    return line == "ready" ? std::string() : "the scene " + std::string(scene) + " never stood: " + line;
}
#endif

struct EndCase {
    const char* scene;
    bool bySignal;  // else the main window is closed as by its close box
};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.scene << (c.bySignal ? ", SIGTERM" : ", closed"); }

std::string CaseName(const testing::TestParamInfo<EndCase>& info) {
    std::string name = std::string(info.param.scene) + (info.param.bySignal ? "_SIGTERM" : "_Closed");
    for (char& c : name)
        if (c == '-') c = '_';
    return name;
}

class ProgramEnd : public testing::TestWithParam<EndCase> {};

TEST_P(ProgramEnd, WithinABoundWhateverIsOpen) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows sends no termination signals, and these tests start the program with POSIX calls";
#else
    const EndCase& c = GetParam();
    testsupport::IsolatedUser user;
    user.environment().Set("QT_QPA_PLATFORM", "offscreen");
    user.environment().Set("LD_LIBRARY_PATH", KD4410_SIM_DIR);
    user.environment().Set("KD4410_SIM_EEPROM", user.folder() / "eeprom.bin");
    Program program({KD4410_SCRIPTED_PROGRAM, c.scene, c.bySignal ? "signal" : "close"});
    ASSERT_EQ(StartScene(program, c.scene), "");
    if (c.bySignal) program.Signal(SIGTERM);
    int status = 0;
    ASSERT_TRUE(program.Ended(std::chrono::seconds(20), status)) << "still running 20 s after being told to end";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // It ended through the window's closing handler, which writes the settings.
    EXPECT_TRUE(std::filesystem::exists(files::SettingsFilePath(files::SettingsFileName)));
#endif
}

TEST(PrintSupport, LoadsOnlyWhenAReportIsPrinted) {
#ifdef _WIN32
    GTEST_SKIP() << "reads the process's mapped libraries from /proc";
#else
    if (!std::filesystem::exists("/proc/self/maps"))
        GTEST_SKIP() << "no /proc/<pid>/maps to read the loaded libraries from";
    testsupport::IsolatedUser user;
    user.environment().Set("QT_QPA_PLATFORM", "offscreen");
    user.environment().Set("LD_LIBRARY_PATH", KD4410_SIM_DIR);
    user.environment().Set("KD4410_SIM_EEPROM", user.folder() / "eeprom.bin");
    for (const auto& [scene, loaded] : {std::pair{"report", false}, std::pair{"report-print-dialog", true}}) {
        SCOPED_TRACE(scene);
        Program program({KD4410_SCRIPTED_PROGRAM, scene, "signal"});
        ASSERT_EQ(StartScene(program, scene), "");
        const std::string mapped = program.Mapped();
        EXPECT_NE(mapped.find("libQt6Widgets"), std::string::npos) << "not the window's libraries";
        EXPECT_EQ(mapped.find("libQt6PrintSupport") != std::string::npos, loaded);
        program.Signal(SIGTERM);
        int status = 0;
        EXPECT_TRUE(program.Ended(std::chrono::seconds(20), status));
    }
#endif
}

#ifndef _WIN32
// A plant database server that takes connections and never answers: the kernel completes each
// connection into the queue of a socket nobody accepts from.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() {
        if (fd_ >= 0) ::close(fd_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int port() const { return port_; }
    // Whether a client connected (and waits for an answer) within the bound.
    bool Connected(std::chrono::seconds bound) const {
        pollfd fd{fd_, POLLIN, 0};
        return ::poll(&fd, 1, static_cast<int>(std::chrono::milliseconds(bound).count())) == 1;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};
#endif

// The window goes at once while its records' sender waits for a plant database that never
// answers: the close does not wait for the sender.
TEST(ProgramEndWithPlant, AtOnceWhileThePlantDatabaseNeverAnswers) {
#ifdef _WIN32
    GTEST_SKIP() << "these tests start the program with POSIX calls";
#else
    if (!std::filesystem::exists(std::filesystem::path(KD4410_SCRIPTED_PROGRAM).parent_path() / "kd4410-plant.so"))
        GTEST_SKIP() << "no plant database client (kd4410-plant) in this build";
    SilentServer server;
    ASSERT_NE(server.port(), 0) << "no listening socket";
    testsupport::IsolatedUser user;
    user.environment().Set("QT_QPA_PLATFORM", "offscreen");
    user.environment().Set("LD_LIBRARY_PATH", KD4410_SIM_DIR);
    user.environment().Set("KD4410_SIM_EEPROM", user.folder() / "eeprom.bin");
    const std::string settings = files::SettingsFilePath(files::SettingsFileName);
    std::filesystem::create_directories(std::filesystem::path(settings).parent_path());
    const std::string url = "postgresql://bench@127.0.0.1:" + std::to_string(server.port()) + "/history";
    std::ofstream(settings, std::ios::binary)
        << "\xFF\xFE" << lang::EncodeUtf16Le(u"[History]\r\nDatabase=" + std::u16string(url.begin(), url.end()) + u"\r\n");

    Program program({KD4410_SCRIPTED_PROGRAM, "main", "signal"});
    ASSERT_EQ(StartScene(program, "main"), "");
    ASSERT_TRUE(server.Connected(std::chrono::seconds(20))) << "the start-up read's record was never sent";
    const auto told = Clock::now();
    program.Signal(SIGTERM);
    int status = 0;
    ASSERT_TRUE(program.Ended(std::chrono::seconds(20), status)) << "still running 20 s after being told to end";
    EXPECT_LT(Clock::now() - told, std::chrono::seconds(1)) << "the close waited for the plant database";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

const EndCase Cases[] = {
    {"main", true},
    {"trend", true},
    {"trend", false},
    {"trend-csv-dialog", true},
    {"trend-csv-dialog", false},
    {"history", true},
    {"history", false},
    {"report", true},
    {"report", false},
    {"report-save-dialog", true},
    {"report-print-dialog", true},
    {"report-print-dialog", false},
    {"about-box", true},
    {"language-chooser", true},
    {"load-dialog", true},
    {"load-dialog", false},
    {"device-info-box", true},
    {"zero-correction-boxes", true},
    {"zero-correction-boxes", false},
};
INSTANTIATE_TEST_SUITE_P(Scenes, ProgramEnd, testing::ValuesIn(Cases), CaseName);

}  // namespace
