/*
 * Computes the trend window's placement from plain screen rectangles. The nearest screen is found
 * by squared centre distance and the holding screen by overlap area. A place is fitted by
 * shrinking it to the screen and clamping its corner. PlaceTrendWindow adds the frame margins
 * before any test or fit and removes them from the result, so it is the framed window that must
 * lie on a screen.
 */
#include "app/TrendPlace.h"

#include <algorithm>
#include <limits>

namespace {

// The squared distance between the centres of two rectangles.
long long Distance(const QRect& a, const QRect& b) {
    // The squares are taken in long long: centres 3 apart in x and 4 in y give 25.
    const long long dx = a.center().x() - b.center().x(), dy = a.center().y() - b.center().y();
    return dx * dx + dy * dy;
}

long long Area(const QRect& r) { return r.isEmpty() ? 0 : static_cast<long long>(r.width()) * r.height(); }

// The first screen wins a tie; the result is null only for an empty list, which every caller rules
// out first.
const QRect* Nearest(const QRect& place, const QList<QRect>& screens) {
    const QRect* nearest = nullptr;
    long long best = std::numeric_limits<long long>::max();
    for (const QRect& screen : screens)
        if (Distance(place, screen) < best) {
            best = Distance(place, screen);
            nearest = &screen;
        }
    return nearest;
}

// place moved (and shrunk if need be) to lie wholly on screen.
QRect Fitted(const QRect& place, const QRect& screen) {
    QRect moved(place.topLeft(), place.size().boundedTo(screen.size()));
    // right() is left + width - 1, hence the + 1: on a screen from 0 to 1919, an 800-wide place at
    // 1500 moves to 1120.
    moved.moveLeft(std::clamp(moved.left(), screen.left(), screen.right() + 1 - moved.width()));
    moved.moveTop(std::clamp(moved.top(), screen.top(), screen.bottom() + 1 - moved.height()));
    return moved;
}

bool OnAScreen(const QRect& place, const QList<QRect>& screens) {
    return std::any_of(screens.begin(), screens.end(), [&](const QRect& s) { return s.contains(place); });
}

}  // namespace

QRect BringOntoScreens(const QRect& place, const QList<QRect>& screens) {
    if (screens.isEmpty() || OnAScreen(place, screens)) return place;
    return Fitted(place, *Nearest(place, screens));
}

QRect ScreenHolding(const QRect& window, const QList<QRect>& screens) {
    if (screens.isEmpty()) return window;
    const QRect* holding = nullptr;
    long long most = 0;
    // Strictly more overlap is needed, so the first screen wins a tie, and no overlap at all falls
    // back to the nearest screen.
    for (const QRect& screen : screens)
        if (Area(screen.intersected(window)) > most) {
            most = Area(screen.intersected(window));
            holding = &screen;
        }
    return holding ? *holding : *Nearest(window, screens);
}

QRect BesideWindow(const QRect& main, const QSize& size, const QList<QRect>& screens) {
    // An 8-pixel gap separates the windows on either side.
    QRect right(QPoint(main.right() + 1 + 8, main.top()), size);
    if (screens.isEmpty()) return right;
    const QRect screen = ScreenHolding(main, screens);
    if (right.right() <= screen.right()) return right;
    QRect left(QPoint(main.left() - 8 - size.width(), main.top()), size);
    if (left.left() >= screen.left()) return left;
    // No room on either side: the side with more room, over the main window, on its screen.
    return Fitted(screen.right() - main.right() >= main.left() - screen.left() ? right : left, screen);
}

QRect PlaceTrendWindow(const std::optional<QRect>& saved, const QRect& mainFrame, const QMargins& frame,
                       const QList<QRect>& screens, const QSize& size, const QSize& least) {
    // A saved size is grown to least before the frame is added; a first place uses size grown to
    // least and then by the frame.
    const QRect place = saved ? QRect(saved->topLeft(), saved->size().expandedTo(least)).marginsAdded(frame)
                              : BesideWindow(mainFrame, size.expandedTo(least).grownBy(frame), screens);
    // A saved place is kept only when it lies wholly on some screen; a first place, although
    // already beside the main window, is still fitted onto the main window's screen.
    if (screens.isEmpty() || (saved && BringOntoScreens(place, screens) == place))  // wholly on a screen: kept
        return place.marginsRemoved(frame);
    return BringOntoScreens(place, {ScreenHolding(mainFrame, screens)}).marginsRemoved(frame);
}
