// The program as a process: Qt acts on none of the command line's options, the desktop shows
// every title exactly as the program sets it, and the program ends on SIGTERM or its close box
// whatever else is open (an X server of its own, Xvfb).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QStyle>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TransmitterModel.h"
#include "app/ToolkitArguments.h"
#include "device/ByteCodec.h"
#include "device/EepromMap.h"
#include "files/Settings.h"
#include "platform/InstanceLock.h"
#include "support/TempFolder.h"
#include "support/X11Titles.h"

extern char** environ;

namespace {

// A child process, ended and reaped when the object goes.
class Child {
public:
    explicit Child(std::vector<std::string> arguments) {
        std::vector<char*> argv;
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    }
    ~Child() {
        if (pid_ > 0 && !status_) {
            kill(pid_, SIGTERM);
            Wait();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    // The wait status once the process has ended.
    int Wait() {
        if (!status_) {
            int status = 0;
            waitpid(pid_, &status, 0);
            status_ = status;
        }
        return *status_;
    }
    bool Running() {
        if (status_) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        return !status_;
    }
    void Signal(int signal) const { kill(pid_, signal); }
    // Whether the process ended within the bound (polled).
    bool EndsWithin(std::chrono::seconds bound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (Running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return !Running();
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

TEST(ToolkitArguments, HandQtTheProgramNameAlone) {
    char name[] = "kd4410", reverse[] = "-reverse", style[] = "-style", windows[] = "windows",
         sheet[] = "-stylesheet", file[] = "/nonexistent.qss";
    char* argv[] = {name, reverse, style, windows, sheet, file, nullptr};
    ToolkitArguments toolkit(argv[0]);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(toolkit.argc, toolkit.argv);
    EXPECT_EQ(QApplication::arguments(), QStringList{QStringLiteral("kd4410")});
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    EXPECT_TRUE(application.styleSheet().isEmpty());
    EXPECT_NE(application.style()->name(), QStringLiteral("windows"));
}

TEST(Program, TakesNoToolkitOptionsFromTheCommandLine) {
    testsupport::IsolatedUser user;
    user.environment().Set("QT_QPA_PLATFORM", "offscreen");
    // Another copy holds the guard, so the program ends with 0 as soon as its window is made;
    // had Qt taken "-platform", it would have aborted before, finding no such platform.
    platform::InstanceLock first("KD4412.0");
    ASSERT_EQ(first.outcome(), platform::InstanceLock::Outcome::Acquired);
    Child program({KD4410_EXECUTABLE, "-platform", "no-such-platform", "-reverse"});
    ASSERT_TRUE(program.started());
    const int status = program.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Program, TheDesktopShowsTheTitleExactlyAsTranslated) {
    const char* xvfb = "/usr/bin/Xvfb";
    if (access(xvfb, X_OK) != 0) GTEST_SKIP() << "no X server to start: " << xvfb << " is missing (package xvfb)";
    const std::string number = std::to_string(90 + getpid() % 800);
    Child server({xvfb, ":" + number, "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
    ASSERT_TRUE(server.started());
    std::unique_ptr<testsupport::X11Display> display;
    for (int i = 0; i < 100 && (!display || !display->open()) && server.Running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        display = std::make_unique<testsupport::X11Display>(":" + number);
    }
    if (!display || !display->open()) GTEST_SKIP() << "Xvfb :" << number << " did not start";

    testsupport::IsolatedUser user;
    user.environment().Set("DISPLAY", ":" + number);
    user.environment().Set("QT_QPA_PLATFORM", "xcb");
    files::SaveUserSettings({/*language=*/1, true, 1, 1});  // Czech
    Child program({KD4410_EXECUTABLE});
    ASSERT_TRUE(program.started());

    const std::string czech = "KD4410 \u2013 u\u017eivatelsk\u00fd software";
    std::vector<std::pair<std::string, std::string>> titles;
    for (int i = 0; i < 150 && program.Running(); ++i) {
        titles = display->Titles();
        bool found = false;
        for (const auto& t : titles) found = found || t.first.find("KD4410") != std::string::npos;
        if (found) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    bool mainWindow = false;
    for (const auto& [net, plain] : titles) {
        if (net.find("KD4410") == std::string::npos) continue;
        mainWindow = true;
        EXPECT_EQ(net, czech);
        EXPECT_EQ(plain, czech);
    }
    EXPECT_TRUE(mainWindow) << "no window with the program's title appeared";
}

// An X server of the test's own (Xvfb) and a connection to it.
class OwnXServer {
public:
    // "" once it runs, else why not.
    std::string Start() {
        const char* xvfb = "/usr/bin/Xvfb";
        if (access(xvfb, X_OK) != 0) return std::string("no X server to start: ") + xvfb + " is missing (package xvfb)";
        name = ":" + std::to_string(900 + getpid() % 8000);
        server = std::make_unique<Child>(std::vector<std::string>{xvfb, name, "-nolisten", "tcp", "-screen", "0",
                                                                  "1024x768x24"});
        for (int i = 0; i < 100 && (!display || !display->open()) && server->Running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            display = std::make_unique<testsupport::X11Display>(name);
        }
        if (!display || !display->open()) return "Xvfb " + name + " did not start";
        return {};
    }
    // Whether a top-level window titled title shows within the bound (polled).
    bool Shows(const std::string& title, Child& program, std::chrono::seconds bound = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (program.Running() && std::chrono::steady_clock::now() < deadline) {
            for (const auto& t : display->Titles())
                if (t.first == title) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    std::string name;
    std::unique_ptr<Child> server;
    std::unique_ptr<testsupport::X11Display> display;
};

// The program on the simulated transmitter, on the X server, in a user of its own; the
// transmitter holds specificGravity.
class ProgramOnX : public testing::Test {
protected:
    void StartProgram(float specificGravity) {
        if (const std::string why = x.Start(); !why.empty()) GTEST_SKIP() << why;
        user.environment().Set("DISPLAY", x.name);
        user.environment().Set("QT_QPA_PLATFORM", "xcb");
        user.environment().Set("LD_LIBRARY_PATH", KD4410_SIM_DIR);
        // Under LeakSanitizer the end is judged by the program's own memory, not by the system
        // libraries' (the X platform's D-Bus keeps a buffer when a modal box is open at the end).
        user.environment().Set("LSAN_OPTIONS", "suppressions=" KD4410_LSAN_SUPPRESSIONS);
        const std::string eeprom = user.folder() / "eeprom.bin";
        user.environment().Set("KD4410_SIM_EEPROM", eeprom);
        sim::TransmitterModel transmitter(eeprom);
        device::StoreFloatLE(&transmitter.eeprom()[device::eeSpecificGravity], specificGravity);
        ASSERT_TRUE(transmitter.Save());
        program = std::make_unique<Child>(std::vector<std::string>{KD4410_EXECUTABLE});
        ASSERT_TRUE(program->started());
        ASSERT_TRUE(x.Shows("KD4410 User Software", *program)) << "the main window never showed";
    }
    void ExpectNormalEnd() {
        ASSERT_TRUE(program->EndsWithin(std::chrono::seconds(20))) << "still running 20 s after being told to end";
        const int status = program->Wait();
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(std::filesystem::exists(files::SettingsFilePath(files::SettingsFileName)));
    }

    OwnXServer x;
    testsupport::IsolatedUser user;
    std::unique_ptr<Child> program;
};

TEST_F(ProgramOnX, EndsOnSIGTERMWhileItsStartUpMessageIsOpen) {
    StartProgram(5);  // out of range: the start-up read says so in a modal box
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(x.Shows("Message", *program)) << "no message box at start-up";
    program->Signal(SIGTERM);
    ExpectNormalEnd();
}

TEST_F(ProgramOnX, EndsWhenItsWindowIsClosedWithTheTrendWindowOpen) {
    StartProgram(1000);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(x.display->TypeKey("KD4410 User Software", "t", true));  // View > Trend...
    ASSERT_TRUE(x.Shows("Trend", *program)) << "Ctrl+T opened no trend window";
    ASSERT_EQ(x.display->Close("KD4410 User Software"), 1);
    ExpectNormalEnd();
}

TEST_F(ProgramOnX, EndsOnSIGTERMWithTheAboutBoxOpen) {
    StartProgram(1000);
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(x.display->TypeKey("KD4410 User Software", "F1", false));  // Help > About...
    ASSERT_TRUE(x.Shows("About...", *program)) << "F1 opened no About box";
    program->Signal(SIGTERM);
    ExpectNormalEnd();
}

}  // namespace
