// Closing by the system: a termination signal closes the window as the close box does.
#include <QApplication>
#include <QTimer>
#include <csignal>
#include <filesystem>

#include "app/TerminationSignals.h"
#include "files/Settings.h"
#include "support/WindowFixture.h"

namespace {

class ClosingBySignal : public testsupport::WindowFixture {};

TEST_F(ClosingBySignal, EachSignalWritesTheSettingsAndEndsTheLoopNormally) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows sends no termination signals; the end of the session arrives as "
                    "WM_QUERYENDSESSION through the windows platform, which the offscreen one never gets";
#else
    for (int signal : TerminationSignals::Signals()) {
        SCOPED_TRACE(signal);
        const std::string settings = files::SettingsFilePath(files::SettingsFileName);
        std::filesystem::remove(settings);
        window().show();
        window().isPressure = true;
        window().unitOfPressure = 4;
        TerminationSignals closeOnSignal(&window());
        QTimer::singleShot(0, [signal] { std::raise(signal); });
        QTimer bound;  // a bound, not a wait
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        bound.start(10000);
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_FALSE(window().isVisible());
        ASSERT_TRUE(std::filesystem::exists(settings));
        const files::UserSettings saved = files::LoadUserSettings();
        EXPECT_TRUE(saved.isPressure);
        EXPECT_EQ(saved.unitOfPressure, 4);
    }
    // Once the guard is gone the signals have their earlier handlers again.
    struct sigaction current {};
    sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
#endif
}

TEST_F(ClosingBySignal, ASignalEndsTheLoopAlsoWhenTheWindowHadClosedBefore) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows sends no termination signals";
#else
    // A program whose window closed while its loop ran on (a window shown meanwhile cancelled
    // Qt's own quit) must still end on SIGTERM, though closing the window again does nothing.
    window().show();
    window().close();
    ASSERT_FALSE(window().isVisible());
    TerminationSignals closeOnSignal(&window());
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    QTimer bound;  // a bound, not a wait
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    bound.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
#endif
}

}  // namespace
