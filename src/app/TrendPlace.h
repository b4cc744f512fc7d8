// Where the trend window goes on the screens: a saved place that does not lie wholly on a screen
// is brought onto the main window's screen; the first place is beside the main window, not on
// it, and always wholly on its screen, so that every control of the window can be reached.
#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <optional>

// place unchanged when it lies wholly on one of the screens, else moved (and shrunk if need be)
// onto the screen nearest to it.
QRect BringOntoScreens(const QRect& place, const QList<QRect>& screens);
// A window of size to the right of main, or to its left when there is no room on the right;
// with room on neither side, on the side with more room, moved over main onto its screen.
QRect BesideWindow(const QRect& main, const QSize& size, const QList<QRect>& screens);
// The screen that holds the window: the one it covers most, else the nearest one.
QRect ScreenHolding(const QRect& window, const QList<QRect>& screens);

// The trend window's geometry (without its frame) when it opens. saved: its geometry when it
// was last closed; mainFrame: the main window with its frame; frame: the width of the window
// frame on each side; screens: the available geometries of the screens; size: the size it
// opens with the first time; least: its least size, which a saved size grows to. The window
// with its frame lies wholly on a screen: the saved place when that does, else the main
// window's screen.
QRect PlaceTrendWindow(const std::optional<QRect>& saved, const QRect& mainFrame, const QMargins& frame,
                       const QList<QRect>& screens, const QSize& size, const QSize& least = QSize());
