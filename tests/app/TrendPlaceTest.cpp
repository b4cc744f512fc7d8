// Where the trend window opens: wholly on a screen, the main window's unless a saved place lies
// wholly on another one, beside the main window the first time.
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "app/TrendPlace.h"
#include "app/TrendWindow.h"
#include "files/Settings.h"
#include "support/WindowFixture.h"

namespace {

// One placement: an optional saved place, the main window's rectangle, the frame margins around
// the client area, the screens' available areas and the place expected.
struct Case {
    const char* what;
    std::optional<QRect> saved;
    QRect main;
    QMargins frame;
    QList<QRect> screens;
    QRect expected;
};

const QList<QRect> Small = {QRect(0, 0, 1280, 994)};  // 1280 x 1024 less a task bar
// Two screens side by side; the second begins where the first ends, at x 1920.
const QList<QRect> Two = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
// A frame with a 28-pixel title bar and 4-pixel borders. A place is the client area, and the frame
// must fit on the screen as well.
const QMargins Frame(4, 28, 4, 4);

TEST(PlaceTrendWindow, OpensWhollyOnTheMainWindowsScreenUnlessASavedPlaceLiesWhollyOnAScreen) {
    // Worked cases: the main window ends at x 958, and 900 pixels beside it would pass 1280, so
    // the window is pushed left to 1280 - 900 = 380; with the frame it goes 4 further left and 28
    // down. Room beside the window leaves an 8-pixel gap, 300 + 8 = 308. Too low a window is moved
    // up to 994 - 480 = 514. A saved 300 x 200 grows to 700 x 400 and, now ending at 1300, moves
    // left to 580.
    const Case cases[] = {
        {"no room beside the main window: over it, wholly on the screen", std::nullopt, QRect(318, 100, 640, 700),
         QMargins(), Small, QRect(380, 100, 900, 480)},
        {"the same with a frame", std::nullopt, QRect(318, 100, 640, 700), Frame, Small, QRect(376, 128, 900, 480)},
        {"room on the right", std::nullopt, QRect(0, 0, 300, 500), QMargins(), Small, QRect(308, 0, 900, 480)},
        {"main window low on the screen: moved up", std::nullopt, QRect(0, 700, 300, 200), QMargins(), Small,
         QRect(308, 514, 900, 480)},
        {"saved right of the screen", QRect(3000, 100, 700, 400), QRect(0, 0, 300, 500), QMargins(), Small,
         QRect(580, 100, 700, 400)},
        {"saved partly off the screen", QRect(966, 300, 900, 480), QRect(0, 0, 300, 500), QMargins(), Small,
         QRect(380, 300, 900, 480)},
        {"saved larger than the screen", QRect(-50, -50, 2000, 1200), QRect(0, 0, 300, 500), QMargins(), Small,
         QRect(0, 0, 1280, 994)},
        {"saved with its title bar above the screen", QRect(100, 0, 700, 400), QRect(0, 0, 300, 500), Frame, Small,
         QRect(100, 28, 700, 400)},
        {"saved off every screen: onto the main window's, not the nearest", QRect(5000, 300, 700, 400),
         QRect(100, 100, 640, 700), QMargins(), Two, QRect(1220, 300, 700, 400)},
        {"saved wholly on the other screen: kept", QRect(2000, 50, 700, 400), QRect(100, 100, 640, 700), QMargins(),
         Two, QRect(2000, 50, 700, 400)},
        {"main window at the right of the second screen", std::nullopt, QRect(2500, 100, 640, 700), QMargins(), Two,
         QRect(1920, 100, 900, 480)},
        {"a saved size below the least size grows to it", QRect(600, 100, 300, 200), QRect(0, 0, 300, 500), QMargins(),
         Small, QRect(580, 100, 700, 400)},
    };
    for (const Case& c : cases) {
        // The default size is 900 x 480 and the least size is 700 x 400.
        const QRect place = PlaceTrendWindow(c.saved, c.main, c.frame, c.screens, QSize(900, 480), QSize(700, 400));
        EXPECT_EQ(place, c.expected) << c.what;
        // Whatever the case: the window with its frame wholly on one screen, the main window's
        // when it was moved.
        const QRect framed = place.marginsAdded(c.frame);
        const QRect home = ScreenHolding(c.main, c.screens);
        EXPECT_TRUE(place == c.saved || home.contains(framed)) << c.what;
        EXPECT_TRUE(place.width() >= 700 && place.height() >= 400) << c.what;
        EXPECT_TRUE(std::any_of(c.screens.begin(), c.screens.end(), [&](const QRect& s) { return s.contains(framed); }))
            << c.what;
    }
}

// The screen chosen is the one with the largest overlap. At x 1800 the window covers 120 pixels of
// the first screen and 520 of the second; at 1500 it covers 420 against 220.
TEST(PlaceTrendWindow, TheMainWindowsScreenIsTheOneItCoversMost) {
    EXPECT_EQ(ScreenHolding(QRect(1800, 0, 640, 700), Two), Two[1]);  // mostly on the second
    EXPECT_EQ(ScreenHolding(QRect(1500, 0, 640, 700), Two), Two[0]);
    EXPECT_EQ(ScreenHolding(QRect(5000, 0, 640, 700), Two), Two[1]);  // on none: the nearest
    const QRect saved(5000, 0, 700, 400);
    // With an empty screen list the saved place comes back untouched. This call leaves out the
    // least size.
    EXPECT_EQ(PlaceTrendWindow(saved, QRect(0, 0, 300, 500), QMargins(), {}, QSize(900, 480)), saved)
        << "no screens known: as saved";
}

class TrendWindowOpening : public testsupport::WindowFixture {};

// The window itself, wherever the main window stands on the screen and whatever place was saved.
TEST_F(TrendWindowOpening, TheWindowOpensWhollyOnTheScreen) {
    // The platform's primary screen, whose size the test does not fix; the cases are built from
    // it.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize mainSize = window().frameGeometry().size();
    struct Case {
        const char* what;
        QPoint main;
        std::optional<QRect> saved;
    };
    const Case cases[] = {
        {"main window at the left", screen.topLeft(), std::nullopt},
        {"main window at the right", QPoint(screen.right() - mainSize.width() / 2, screen.top()), std::nullopt},
        {"saved off the screen", screen.topLeft(), QRect(screen.right() + 500, 40, 500, 300)},
        {"saved partly off the screen", screen.topLeft(), QRect(screen.right() - 100, 40, 500, 300)},
    };
    for (const Case& c : cases) {
        // A fresh main window for each case, so the trend window opens for the first time and
        // reads the place saved just before.
        MakeWindow();
        if (c.saved) files::SaveTrendWindowPlace({c.saved->x(), c.saved->y(), c.saved->width(), c.saved->height()});
        window().move(c.main);
        // The menu action opens the window. Processing events lets it be shown and placed before
        // its frame is read.
        window().menuTrend->trigger();
        QApplication::processEvents();
        ASSERT_NE(window().trendWindow, nullptr);
        const QRect trend = window().trendWindow->frameGeometry();
        EXPECT_TRUE(screen.contains(trend)) << c.what << ": " << trend.x() << ',' << trend.y() << ' ' << trend.width()
                                            << 'x' << trend.height();
        DestroyWindow();
    }
}

}  // namespace
