// The trend window's fixed limits (captions, the display unit, limits refused with a message)
// and a lost link's gap, which grows to the time now while the link stays lost.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include "app/DeviceSession.h"
#include "app/TrendPlot.h"
#include "app/TrendWindow.h"
#include "support/TrendWindowFixture.h"

namespace {

using namespace testsupport;

constexpr int64_t Start = TrendStart;

// Adds to the trend fixture two helpers: finding a label of the open trend window by its object
// name, and entering a limit the way a user leaves the box.
class TrendWindowAxisAndLink : public TrendWindowFixture {
protected:
    // Searches the window's children by object name; a missing label is recorded as a failure that
    // names it.
    static QLabel* Label(TTrendWindow& trend, const char* name) {
        auto* label = trend.findChild<QLabel*>(QLatin1String(name));
        EXPECT_NE(label, nullptr) << name;
        return label;
    }

    // Types a limit and leaves the box.
    static void Type(QLineEdit* box, const QString& text) {
        // Setting the text alone emits no editingFinished, and the window takes a limit only on
        // that signal, so it is emitted by hand to stand for leaving the box.
        box->setText(text);
        Q_EMIT box->editingFinished();
    }

};

TEST_F(TrendWindowAxisAndLink, FixedLimitsHaveCaptionsAndTheDisplayUnitShownOnlyWithThem) {
    TTrendWindow& trend = Open();
    // Poll values are in pascals, so these two show as about 50 kPa.
    Poll({50'000, 50'100});
    const char* labels[] = {"captionAxisLow", "unitAxisLow", "captionAxisHigh", "unitAxisHigh"};
    for (const char* name : labels) EXPECT_TRUE(Label(trend, name)->isHidden()) << name;
    // Index 2 of the axis chooser is the fixed-limits mode. The captions and units appear only
    // there, and they hide again at index 0.
    trend.axisChooser->setCurrentIndex(2);
    for (const char* name : labels) EXPECT_FALSE(Label(trend, name)->isHidden()) << name;
    EXPECT_EQ(Label(trend, "captionAxisLow")->text(), QStringLiteral("Minimum:"));
    EXPECT_EQ(Label(trend, "captionAxisHigh")->text(), QStringLiteral("Maximum:"));
    EXPECT_EQ(Label(trend, "captionAxisLow")->buddy(), trend.axisLow);
    EXPECT_EQ(Label(trend, "unitAxisLow")->text(), QStringLiteral("kPa"));
    EXPECT_EQ(Label(trend, "unitAxisHigh")->text(), QStringLiteral("kPa"));
    // The unit labels follow the main window's unit at once, with no poll in between.
    window().radioButtonPa->click();
    EXPECT_EQ(Label(trend, "unitAxisLow")->text(), QStringLiteral("Pa"));
    EXPECT_EQ(Label(trend, "unitAxisHigh")->text(), QStringLiteral("Pa"));
    trend.axisChooser->setCurrentIndex(0);
    for (const char* name : labels) EXPECT_TRUE(Label(trend, name)->isHidden()) << name;
}

TEST_F(TrendWindowAxisAndLink, LimitsThatAreNoRangeOrNoNumbersAreRefusedWithAMessage) {
    TTrendWindow& trend = Open();
    Poll({50'000, 50'100});
    trend.axisChooser->setCurrentIndex(2);
    // A valid pair is set first, so that each refused entry below has limits in force to fall back
    // to.
    Type(trend.axisLow, QStringLiteral("40"));
    Type(trend.axisHigh, QStringLiteral("60"));
    ASSERT_TRUE(dialogs().boxes.empty());
    ASSERT_EQ(trend.plot->model().bottom, 40.0);
    ASSERT_EQ(trend.plot->model().top, 60.0);

    struct Case {
        QLineEdit* box;
        const char* typed;
        const char* says;
    };
    // The message quotes both boxes as they stand: a typed entry as typed, a limit in force as
    // reformatted. After the first two cases the maximum box shows 60.000 again, so the third
    // case, a minimum of 70, reads "Minimum: 70 kPa" and "Maximum: 60.000 kPa". Equal limits are
    // refused just as reversed ones are.
    const Case cases[] = {
        {trend.axisHigh, "40", "Fixed limits: Minimum < Maximum\nMinimum: 40 kPa\nMaximum: 40 kPa"},
        {trend.axisHigh, "30", "Fixed limits: Minimum < Maximum\nMinimum: 40 kPa\nMaximum: 30 kPa"},
        {trend.axisLow, "70", "Fixed limits: Minimum < Maximum\nMinimum: 70 kPa\nMaximum: 60.000 kPa"},
        {trend.axisLow, "abc", "Invalid real number\nMinimum: abc kPa\nMaximum: 60.000 kPa"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that each entry must raise exactly one box of its own.
        dialogs().boxes.clear();
        Type(c.box, QString::fromUtf8(c.typed));
        ASSERT_EQ(dialogs().boxes.size(), 1u) << c.typed;
        EXPECT_EQ(dialogs().boxes[0].text, QString::fromUtf8(c.says));
        EXPECT_EQ(dialogs().boxes[0].caption, QStringLiteral("Error"));
        // The limits in force stay, and the box shows them again.
        EXPECT_EQ(trend.plot->model().bottom, 40.0) << c.typed;
        EXPECT_EQ(trend.plot->model().top, 60.0) << c.typed;
        // The refused box is rewritten with the limit still in force, to three decimals.
        EXPECT_EQ(c.box->text(), c.box == trend.axisLow ? QStringLiteral("40.000") : QStringLiteral("60.000"));
    }
}

TEST_F(TrendWindowAxisAndLink, ALostLinksGapGrowsToNowWhileTheLinkStaysLost) {
    TTrendWindow& trend = Open();
    Poll({1000, 2000});
    const int64_t lastReply = window().session().trendHistory().Newest().timeMs;
    Silence();
    window().Timer1Timer();
    QApplication::processEvents();
    ASSERT_TRUE(window().session().trendHistory().linkLost());
    // Read after the failed poll and its queued events, so this is the edge the loss set.
    const int64_t lost = trend.plot->model().endMs;  // at the loss, the right edge is the loss
    auto* timer = trend.plot->findChild<QTimer*>(QStringLiteral("lostLinkTimer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);

    int64_t clock = lost;
    // The lambda holds the local clock by reference, so each assignment below moves the plot's
    // idea of now without any waiting.
    trend.plot->clock = [&clock] { return clock; };
    // The third step passes the ten-minute span. With the clock at lost + 700 s, the left edge is
    // lost + 100 s, which is later than the last reply, so the gap is expected to start at the
    // left edge instead.
    for (const int64_t later : {5'000, 45'000, 700'000}) {
        clock = lost + later;
        // Called directly instead of waiting for the one-second timer.
        trend.plot->GrowLostGap();
        const TTrendPlot::Model& m = trend.plot->model();
        EXPECT_EQ(m.endMs, clock) << later;
        EXPECT_EQ(m.endMs - m.startMs, 600'000) << "the span chosen, 10 min";
        ASSERT_FALSE(m.gaps.empty());
        EXPECT_EQ(m.gaps.back().endMs, clock) << "the gap reaches now";
        EXPECT_EQ(m.gaps.back().startMs, std::max(lastReply, m.startMs)) << "from the last reply";
        ASSERT_FALSE(m.thresholds.empty());
        EXPECT_EQ(m.thresholds.back().endMs, clock) << "the thresholds drawn to now";
        // A redraw for another reason keeps the grown edge.
        trend.Refresh();
        EXPECT_EQ(trend.plot->model().endMs, clock) << later;
    }

    // The link regained: the right edge is the newest sample again, and the clock is let go.
    silentAfter.reset();
    // The transmitter answers again. The loss had unticked the actual value, so it is ticked
    // before polling.
    window().checkActualValue->setChecked(true);
    // The fixture's time is set to the plot's clock, so the new sample comes after the grown edge.
    now = clock;
    Poll({3000});
    EXPECT_FALSE(window().session().trendHistory().linkLost());
    EXPECT_EQ(trend.plot->model().endMs, window().session().trendHistory().Newest().timeMs);
    EXPECT_FALSE(timer->isActive());
}

TEST_F(TrendWindowAxisAndLink, ShowingAllOfItTheChartWidensToNow) {
    TTrendWindow& trend = Open();
    Poll({1000, 2000, 3000});
    const int64_t first = window().session().trendHistory()[0].timeMs;
    Silence();
    window().Timer1Timer();
    QApplication::processEvents();
    // Index 4 shows the whole history, so its left edge stays tied to the first sample while the
    // right edge grows.
    trend.spanChooser->setCurrentIndex(4);  // all of it: the left edge stays at the first sample
    const int64_t lost = trend.plot->model().endMs;
    // Thirty seconds after the loss. Captured by value, this clock stays fixed.
    trend.plot->clock = [lost] { return lost + 30'000; };
    trend.plot->GrowLostGap();
    EXPECT_EQ(trend.plot->model().startMs, first);
    EXPECT_EQ(trend.plot->model().endMs, lost + 30'000);
}

}  // namespace
