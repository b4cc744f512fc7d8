// The trend window on an in-process transmitter: the menu item, the samples of the poll, the
// chart following the display unit, the notice, the reduced lines with their gaps, a lost link,
// resuming by itself, pausing, saving and recording, the place and the palette.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <fstream>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "app/DeviceSession.h"
#include "app/TrendPlace.h"
#include "app/TrendPlot.h"
#include "app/TrendRecording.h"
#include "app/TrendWindow.h"
#include "app/WindowLook.h"
#include "files/Settings.h"
#include "support/TrendWindowFixture.h"
#include "support/SmallFileLimit.h"

namespace {

using namespace testsupport;

constexpr int64_t Start = TrendStart;

// Helpers over the chart's model: the range and count of the points drawn, and reading a written
// file back.
class TrendWindow : public TrendWindowFixture {
protected:
    // The least and greatest value the chart's lines reach.
    static std::pair<double, double> Extent(const TTrendWindow& trend) {
        // Both start at the far ends, so the first point replaces them; with no lines drawn the
        // pair stays at 1e300 and -1e300.
        double low = 1e300, high = -1e300;
        for (const auto& line : trend.plot->model().lines)
            for (const QPointF& p : line) {
                low = std::min(low, p.y());
                high = std::max(high, p.y());
            }
        return {low, high};
    }

    // The least and greatest value drawn, equal to the expected ones to float precision.
    static void ExpectExtent(const TTrendWindow& trend, double low, double high) {
        const auto [least, most] = Extent(trend);
        // The tolerance is a millionth of the value's size, but at least 1e-6; for 3000 it is
        // 0.003.
        EXPECT_NEAR(least, low, 1e-6 * std::max(1.0, std::abs(low)));
        EXPECT_NEAR(most, high, 1e-6 * std::max(1.0, std::abs(high)));
    }

    // Summed over all lines, since a gap breaks the trace into several.
    static size_t PointCount(const TTrendWindow& trend) {
        size_t count = 0;
        for (const auto& line : trend.plot->model().lines) count += line.size();
        return count;
    }

    static std::string ReadAll(const std::string& path) {
        // Binary mode, so line ends are counted exactly as written.
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

};

TEST_F(TrendWindow, TheViewMenuOpensOneNonModalWindowTitledInTheChosenLanguage) {
    // The View menu's item opens the window with Ctrl+T; none exists before.
    EXPECT_EQ(window().menuTrend->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    EXPECT_EQ(window().trendWindow, nullptr);
    TTrendWindow& trend = Open();
    EXPECT_TRUE(trend.isVisible());
    EXPECT_TRUE(trend.isWindow());
    EXPECT_FALSE(trend.isModal());
    EXPECT_EQ(trend.windowTitle(), QStringLiteral("Trend"));
    trend.close();
    // Closing hides the window, and opening again brings back the same object, compared by
    // address.
    EXPECT_EQ(&Open(), &trend);  // opened again, the same window

    struct Language {
        int index;
        const char* view;
        const char* saveCsv;
        const char* all;
    };
    // Shipped languages 1 and 2. The window title and the menu item stay the same in each, while
    // the menu, the button and the span chooser are translated.
    for (const Language& l : {Language{1, "Zobrazit", "Uložit CSV...", "Vše"},
                              Language{2, "Ansicht", "CSV speichern...", "Alles"}}) {
        UseShippedLanguage(l.index);
        window().ApplyWindowTexts();
        EXPECT_EQ(window().menuView->title(), QString::fromUtf8(l.view));
        EXPECT_EQ(window().menuTrend->text(), QStringLiteral("Trend..."));
        EXPECT_EQ(trend.windowTitle(), QStringLiteral("Trend"));
        EXPECT_EQ(trend.buttonSaveCsv->text(), QString::fromUtf8(l.saveCsv));
        EXPECT_EQ(trend.spanChooser->itemText(4), QString::fromUtf8(l.all));
    }
}

TEST_F(TrendWindow, APollAddsOneSampleWithTheLampsAsTheyShowAndAFailedPollNone) {
    // Thresholds for the four outputs. 2500 lies above the first three's range of 1000 to 2000 and
    // below the fourth's 3000 to 4000, and each output gets its own configuration index, so the
    // lamps differ.
    window().outputLower = {1000, 1000, 1000, 3000};
    window().outputHigher = {2000, 2000, 2000, 4000};
    for (size_t i = 0; i < 4; ++i) window().comboBoxConfiguration[i]->setCurrentIndex(int(i + 1));
    Poll({2500});
    // The trend adds no exchange of its own to the poll.
    EXPECT_EQ(TakeExchanges(), (std::vector<Exchange>{Command(1), ValueRead()}));  // the poll as before
    ASSERT_EQ(window().session().trendHistory().size(), 1u);
    const trend::TrendSample sample = window().session().trendHistory().Newest();
    // At the first poll, the fixture's clock stands one second after the start.
    EXPECT_EQ(sample.timeMs, Start + 1000);
    EXPECT_EQ(sample.valuePa, 2500);
    EXPECT_EQ(sample.lamps, 0b1010);  // extraction and error value lit, as the lamps show

    // The transmitter stops answering, and the failed poll adds nothing.
    Silence();
    window().Timer1Timer();
    EXPECT_EQ(window().session().trendHistory().size(), 1u);
}

TEST_F(TrendWindow, TheChartFollowsTheUnitAndTheMeasurementTypeAtOnce) {
    // 1500 and 2500 Pa, shown as 1.5 and 2.5 kPa.
    window().outputLower[0] = 1500;
    window().outputHigher[0] = 2500;
    TTrendWindow& trend = Open();
    Poll({1000, 3000, 2000});
    const TTrendPlot::Model& chart = trend.plot->model();
    EXPECT_EQ(chart.unit, QStringLiteral("kPa"));
    ExpectExtent(trend, 1.0, 3.0);
    EXPECT_NEAR(chart.lower, 1.5, 1e-6);
    EXPECT_NEAR(chart.higher, 2.5, 1e-6);
    // The statistics show the greatest value, the mean of (1000 + 3000 + 2000) / 3 = 2000 Pa, and
    // the count last.
    EXPECT_TRUE(trend.statistics->text().contains(QStringLiteral("3.000 kPa")));
    EXPECT_TRUE(trend.statistics->text().contains(QStringLiteral("2.000 kPa")));  // the mean
    EXPECT_TRUE(trend.statistics->text().endsWith(QStringLiteral(" 3")));         // samples

    // The unit switches the chart at once: the same samples are redrawn in pascals, with ticks on
    // multiples of 500.
    window().radioButtonPa->click();  // no poll in between
    EXPECT_EQ(trend.plot->model().unit, QStringLiteral("Pa"));
    ExpectExtent(trend, 1000.0, 3000.0);
    EXPECT_GE(trend.plot->model().top, 3000);
    for (double tick : trend.plot->model().valueTicks.values) EXPECT_EQ(std::fmod(tick, 500.0), 0.0) << tick;
    EXPECT_TRUE(trend.statistics->text().contains(QStringLiteral("1000 Pa")));

    // The liquid column's unit is mm, scaled by the main window's display factor.
    window().checkHeightLiquidColumn->click();
    EXPECT_EQ(trend.plot->model().unit, QStringLiteral("mm"));
    EXPECT_NEAR(Extent(trend).second, 3000 * window().displayFactor, 1e-3);
}

TEST_F(TrendWindow, ThresholdsAreDrawnAsTheyWereWhenEachSampleWasTaken) {
    window().outputLower[0] = 1500;
    window().outputHigher[0] = 2500;
    TTrendWindow& trend = Open();
    Poll({1000, 3000});
    // A changed threshold counts from the next sample on, so the first two samples keep 1500.
    window().outputLower[0] = 500;  // an entry, a load or a read: from the next poll on
    Poll({2000});
    const auto& levels = trend.plot->model().thresholds;
    // Two spans of thresholds; the second starts at the newest sample and runs to the right edge.
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_NEAR(levels[0].lower, 1.5, 1e-6);
    EXPECT_NEAR(levels[1].lower, 0.5, 1e-6);
    EXPECT_NEAR(levels[1].higher, 2.5, 1e-6);
    EXPECT_EQ(levels[1].startMs, window().session().trendHistory().Newest().timeMs);
    EXPECT_EQ(levels[1].endMs, trend.plot->model().endMs);
    EXPECT_NEAR(trend.plot->model().lower, 0.5, 1e-6);  // the legend's value: the one in force now
}

TEST_F(TrendWindow, AWrittenConfigurationAndAChangedUnitAreMarkedOnTheTimeAxis) {
    TTrendWindow& trend = Open();
    Poll({1000});
    // Writing the configuration and changing the unit each leave a mark. The second click finds Pa
    // already chosen.
    window().CmKonfigurace();
    window().radioButtonPa->click();
    window().radioButtonPa->click();  // the same unit again: no mark
    Poll({2000});
    std::vector<trend::TrendEventKind> kinds;
    for (const trend::TrendEvent& e : trend.plot->model().marks) kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<trend::TrendEventKind>{trend::TrendEventKind::ConfigurationWritten,
                                                           trend::TrendEventKind::DisplayChanged}));
}

TEST_F(TrendWindow, WithoutActualValueTheChartStaysAndTheNoticeSaysWhy) {
    window().checkActualValue->setChecked(false);
    TTrendWindow& trend = Open();
    // Without the actual value ticked nothing is polled, so the notice says what to tick; ticking
    // it hides the notice.
    EXPECT_FALSE(trend.notice->isHidden());
    EXPECT_EQ(trend.notice->text(), QStringLiteral("Tick \"Actual value\" in the main window to see the trend"));
    window().checkActualValue->setChecked(true);
    EXPECT_TRUE(trend.notice->isHidden());
    Poll({1000, 2000});
    // An untick after polling keeps the drawn history, and the notice says that polling stopped.
    window().checkActualValue->setChecked(false);
    EXPECT_FALSE(trend.notice->isHidden());
    EXPECT_TRUE(trend.notice->text().startsWith(QStringLiteral("Not polling")));
    EXPECT_EQ(trend.plot->model().lines.size(), 1u);  // the history is still drawn
    window().checkActualValue->setChecked(true);
    Poll({3000});
    EXPECT_TRUE(trend.notice->isHidden());
    // The new sample starts a second line after the break.
    EXPECT_EQ(trend.plot->model().lines.size(), 2u);  // the untick broke the line
    EXPECT_EQ(trend.plot->model().marks.size(), 1u);
}

TEST_F(TrendWindow, ALostLinkKeepsTheChartSaysSinceWhenAndTheTickGoesOnAfterAGap) {
    TTrendWindow& trend = Open();
    Poll({1000, 2000});
    const int64_t lastReply = window().session().trendHistory().Newest().timeMs;
    Silence();
    window().Timer1Timer();
    QApplication::processEvents();
    // The lost link unticks the actual value, as the main window does without the trend, and
    // resuming by itself stays off unless chosen.
    EXPECT_FALSE(window().checkActualValue->isChecked());  // as without the trend
    EXPECT_FALSE(window().session().resumeTimer->isActive());           // off by default
    // The notice gives the time of the last reply, formatted by LocalClockTime.
    EXPECT_EQ(trend.notice->text(), QStringLiteral("No reply from the transmitter since ") +
                                        QString::fromStdString(trend::LocalClockTime(lastReply)));
    const TTrendPlot::Model& lost = trend.plot->model();
    EXPECT_EQ(lost.lines.size(), 1u);
    ASSERT_EQ(lost.marks.size(), 1u);
    EXPECT_EQ(lost.marks[0].kind, trend::TrendEventKind::LinkLost);
    // On a loss, the chart's right edge stands at the loss mark.
    EXPECT_EQ(lost.endMs, lost.marks[0].timeMs);  // the loss stands at the right edge
    // A tip is found only near the mark's point; 100 pixels to the left there is none.
    EXPECT_EQ(trend.plot->MarkTipAt(trend.plot->MarkPoint(lost.marks[0].timeMs)),
              QStringLiteral("Link lost ") + QString::fromStdString(trend::LocalClockTime(lost.marks[0].timeMs)));
    EXPECT_EQ(trend.plot->MarkTipAt(trend.plot->MarkPoint(lost.marks[0].timeMs) - QPoint(100, 0)), QString());

    silentAfter.reset();
    window().checkActualValue->setChecked(true);
    Poll({3000, 4000});
    const TTrendPlot::Model& again = trend.plot->model();
    EXPECT_EQ(again.lines.size(), 2u);
    // One gap lies before the first sample, and the other runs from the last reply to the regained
    // link.
    ASSERT_EQ(again.gaps.size(), 2u);  // before the first sample, and the silent spell
    EXPECT_EQ(again.gaps[1].startMs, lastReply);
    EXPECT_TRUE(trend.notice->isHidden());
    EXPECT_EQ(again.marks.back().kind, trend::TrendEventKind::LinkRegained);
    // The count is the 4 polled samples; the gap adds none.
    EXPECT_TRUE(trend.statistics->text().endsWith(QStringLiteral(" 4")));  // real samples only
}

TEST_F(TrendWindow, ResumeByItselfTicksActualValueAgainWhenTheTransmitterAnswersAndIsRemembered) {
    TTrendWindow& trend = Open();
    // Ticking the box saves the choice at once, as reading it back through the settings shows.
    trend.checkResume->setChecked(true);
    EXPECT_TRUE(files::LoadTrendResume());
    Poll({1000});
    Silence();
    window().Timer1Timer();
    EXPECT_FALSE(window().checkActualValue->isChecked());
    // While the link stays lost, resuming is tried every 3000 ms.
    EXPECT_TRUE(window().session().resumeTimer->isActive());
    EXPECT_EQ(window().session().resumeTimer->interval(), 3000);
    // Called directly instead of waiting for the timer. While the transmitter stays silent, the
    // timer keeps running.
    window().session().TryResume();  // still silent
    EXPECT_FALSE(window().checkActualValue->isChecked());
    EXPECT_TRUE(window().session().resumeTimer->isActive());
    // Failed attempts leave the main window's status text empty.
    EXPECT_EQ(window().StatusText(), QString());  // the attempts say nothing in the main window

    silentAfter.reset();
    usb.writes.clear();
    // Once the transmitter answers, the attempt sends the connection's two commands, ticks the
    // actual value and stops retrying.
    window().session().TryResume();
    EXPECT_EQ(TakeExchanges(), (std::vector<Exchange>{Command(2), Command(4)}));  // the connection's commands
    EXPECT_TRUE(window().checkActualValue->isChecked());
    EXPECT_FALSE(window().session().resumeTimer->isActive());
    Poll({2000});
    EXPECT_EQ(window().session().trendHistory().size(), 2u);

    // An operator's untick is not resumed.
    window().checkActualValue->setChecked(false);
    // An untick by hand stops the resume timer, and unticking the resume box saves false.
    EXPECT_FALSE(window().session().resumeTimer->isActive());
    trend.checkResume->setChecked(false);
    EXPECT_FALSE(files::LoadTrendResume());
}

// Chosen in an earlier run, resuming works without the trend window ever being opened; without
// the choice a lost link creates nothing.
TEST_F(TrendWindow, ResumeByItselfChosenEarlierWorksWithTheTrendNeverOpened) {
    // Without the choice, a loss creates no trend window.
    Poll({1000});
    Silence();
    window().Timer1Timer();
    EXPECT_EQ(window().trendWindow, nullptr);

    // Saved directly, as a run before would have left it.
    files::SaveTrendResume(true);
    silentAfter.reset();
    window().checkActualValue->setChecked(true);
    Poll({2000});
    Silence();
    window().Timer1Timer();
    // The session itself holds the resume timer, so no window is needed.
    EXPECT_EQ(window().trendWindow, nullptr);  // the session resumes; no window is made for it
    EXPECT_TRUE(window().session().resumeTimer->isActive());
    silentAfter.reset();
    window().session().TryResume();
    EXPECT_TRUE(window().checkActualValue->isChecked());
}

TEST_F(TrendWindow, ADayOfSamplesIsDrawnReducedToPixelColumnsWithItsSpikesAndLitTimes) {
    // A day at one sample a second, 86 401 samples in all. There is a single spike of 90 000 Pa at
    // second 40 000; other values run from 1000 to 1006 Pa. Lamp bit 0 is lit from second 20 000
    // to 29 999.
    for (int i = 0; i <= 86'400; ++i)
        window().session().trendHistory().Append({Start + i * 1000LL, i == 40'000 ? 90'000.0f : 1000.0f + float(i % 7),
                                      uint8_t(i >= 20'000 && i < 30'000 ? 1 : 0)});
    TTrendWindow& trend = Open();
    // Span index 3 is 24 hours.
    trend.spanChooser->setCurrentIndex(3);  // 24 h
    QApplication::processEvents();
    trend.Refresh();
    const int columns = trend.ChartColumns();
    // Between half a point and two points per pixel column, so the 86 401 samples are reduced, yet
    // the spike survives.
    EXPECT_LE(PointCount(trend), size_t(2 * columns));
    EXPECT_GT(PointCount(trend), size_t(columns / 2));
    EXPECT_EQ(trend.plot->model().lines.size(), 1u);
    EXPECT_NEAR(Extent(trend).second, 90.0, 1e-4);  // the one spike, in kPa
    EXPECT_TRUE(trend.statistics->text().endsWith(QStringLiteral(" 86401")));
    EXPECT_EQ(trend.plot->model().endMs, Start + 86'400'000);  // the newest sample at the right
    // The lit stretch of the day: one shaded span, and the same on output 1's lane.
    ASSERT_EQ(trend.plot->model().lit.size(), 1u);
    // 10 000 seconds are lit, which is 10 000 000 ms, to within two pixel columns of 86 400 000 /
    // columns ms each.
    EXPECT_NEAR(double(trend.plot->model().lit[0].endMs - trend.plot->model().lit[0].startMs), 10'000'000.0,
                2 * 86'400'000.0 / columns);  // to a column at either end
    // Only bit 0 was lit, so only the first output's lane has a span.
    EXPECT_EQ(trend.plot->model().lanes[0].size(), 1u);
    EXPECT_TRUE(trend.plot->model().lanes[1].empty());
    EXPECT_FALSE(trend.plot->model().timeTicks.empty());
    EXPECT_FALSE(trend.plot->model().timeTicks[0].date.empty());  // a day's span shows the date
}

TEST_F(TrendWindow, OnALongSpanAPollRedrawsOnlyWhatChangesButAlwaysTheNumbersAndASpike) {
    // A day ending at the clock's next tick; a pixel column is then more than a minute.
    for (int i = 0; i < 86'400; ++i) window().session().trendHistory().Append({now - (86'400 - i) * 1000LL, 1000.0f + float(i % 2), 0});
    // The history's samples alternate between 1000 and 1001 Pa with dark lamps. Clearing the
    // configuration and the lamps makes the next poll's lamps match, so the lanes do not change.
    for (size_t i = 0; i < 4; ++i) {  // the lamps stay dark, as in the history
        window().comboBoxConfiguration[i]->setCurrentIndex(-1);
        window().AHMLed[i]->setValue(0);
    }
    TTrendWindow& trend = Open();
    // Index 4 shows all of it, so no sample leaves the span and the earlier columns stay the same.
    trend.spanChooser->setCurrentIndex(4);  // all of it: nothing leaves the span
    QApplication::processEvents();
    const std::vector<std::vector<QPointF>> drawn = trend.plot->model().lines;
    // 1000.5 lies between the last column's least and greatest value, so the lines equal those
    // drawn before, while the count still grows.
    Poll({1000.5f});  // inside the last column's values, within its time
    EXPECT_EQ(trend.plot->model().lines, drawn);
    EXPECT_TRUE(trend.statistics->text().endsWith(QStringLiteral(" 86401")));
    // 5000 Pa lies outside the column's values and shows at once as 5 kPa.
    Poll({5000});  // a spike shows at once
    EXPECT_NEAR(Extent(trend).second, 5.0, 1e-6);
    EXPECT_TRUE(trend.statistics->text().endsWith(QStringLiteral(" 86402")));
}

TEST_F(TrendWindow, PauseFreezesTheViewWhileTheRecordGoesOn) {
    TTrendWindow& trend = Open();
    Poll({1000, 2000});
    trend.buttonPause->click();
    // Pausing fixes the edge. The poll of 9000 Pa is kept in the history, but the view still ends
    // at 2 kPa until unpaused.
    const int64_t edge = trend.plot->model().endMs;
    Poll({9000});
    trend.Refresh();
    EXPECT_EQ(trend.plot->model().endMs, edge);
    EXPECT_NEAR(Extent(trend).second, 2.0, 1e-6);
    EXPECT_EQ(window().session().trendHistory().size(), 3u);
    trend.buttonPause->click();
    EXPECT_NEAR(Extent(trend).second, 9.0, 1e-6);
}

TEST_F(TrendWindow, TheWheelZoomsAroundThePointerADragPansBothPauseAndLiveReturns) {
    TTrendWindow& trend = Open();
    std::vector<float> values(600, 1000.0f);
    // 600 samples of 1000 Pa with one spike of 8000 Pa at index 300.
    values[300] = 8000;  // a spike in the middle of ten minutes
    Poll(values);
    const TTrendPlot::Model& live = trend.plot->model();
    const int64_t spike = window().session().trendHistory()[300].timeMs;
    const int64_t start = live.startMs, end = live.endMs;
    // Zooming to a tenth around the spike pauses the view and keeps the spike at the same fraction
    // of the width. If it stood 300 s from the left edge, it stands 30 s from it afterwards.
    trend.Zoom(0.1, spike);
    EXPECT_TRUE(trend.buttonPause->isChecked());
    EXPECT_EQ(trend.plot->model().endMs - trend.plot->model().startMs, (end - start) / 10);
    EXPECT_LT(trend.plot->model().startMs, spike);
    EXPECT_GT(trend.plot->model().endMs, spike);
    EXPECT_EQ(spike - trend.plot->model().startMs, (spike - start) / 10);  // the time under the pointer stays
    EXPECT_NEAR(Extent(trend).second, 8.0, 1e-6);
    // Any smaller factor is held at the least span of 10 000 ms.
    trend.Zoom(1e-6, spike);  // no closer than ten seconds
    EXPECT_EQ(trend.plot->model().endMs - trend.plot->model().startMs, 10'000);

    const int64_t zoomedEnd = trend.plot->model().endMs;
    // Panning by -60 000 ms moves both edges one minute back.
    trend.Pan(-60'000);  // back into the history
    EXPECT_EQ(trend.plot->model().endMs, zoomedEnd - 60'000);
    Poll({2000});  // the view stays put
    EXPECT_EQ(trend.plot->model().endMs, zoomedEnd - 60'000);
    // Span index 0 is one minute. It replaces the zoom's width but keeps the paused right edge.
    trend.spanChooser->setCurrentIndex(0);  // a span replaces the zoom, still paused at its edge
    EXPECT_TRUE(trend.buttonPause->isChecked());
    EXPECT_EQ(trend.plot->model().endMs, zoomedEnd - 60'000);
    EXPECT_EQ(trend.plot->model().endMs - trend.plot->model().startMs, 60'000);
    // Live unpauses and brings the right edge to the newest sample, keeping the minute's width.
    trend.buttonLive->click();
    EXPECT_FALSE(trend.buttonPause->isChecked());
    EXPECT_EQ(trend.plot->model().endMs, window().session().trendHistory().Newest().timeMs);
    EXPECT_EQ(trend.plot->model().endMs - trend.plot->model().startMs, 60'000);
}

TEST_F(TrendWindow, TheCursorReadsTimeValueAndLampsAndTwoPlacedCursorsGiveTheDifferences) {
    window().outputLower[0] = 1500;
    window().outputHigher[0] = 2500;
    window().comboBoxConfiguration[0]->setCurrentIndex(3);  // correct value: lit inside
    for (size_t i = 1; i < 4; ++i) window().comboBoxConfiguration[i]->setCurrentIndex(0);  // off
    TTrendWindow& trend = Open();
    Poll({1000, 2000, 3250});
    const trend::TrendSample second = window().session().trendHistory()[1];
    // 200 ms after the second sample, the readout still shows that sample. 2000 Pa lies inside
    // 1500 to 2500, so output 1 shows a filled circle and the other outputs show empty ones.
    const QString readout = trend.plot->ReadoutAt(second.timeMs + 200);
    EXPECT_EQ(readout, QString::fromStdString(trend::LocalClockTimeMs(second.timeMs)) +
                           QString::fromUtf8("  2.000 kPa  1\u25CF 2\u25CB 3\u25CB 4\u25CB"));
    // A minute earlier there is no sample to show.
    EXPECT_TRUE(trend.plot->ReadoutAt(second.timeMs - 60'000).endsWith(QStringLiteral("no data")));

    EXPECT_TRUE(trend.plot->DeltaText().isEmpty());
    trend.plot->PlaceCursor(window().session().trendHistory()[0].timeMs);
    trend.plot->PlaceCursor(window().session().trendHistory()[2].timeMs);
    // Cursors at the first and third samples lie 2 s apart, with 3250 - 1000 = 2250 Pa between
    // them, shown as 2.250 kPa.
    EXPECT_EQ(trend.plot->DeltaText(), QString::fromUtf8("\u0394t 2.000 s  \u0394 2.250 kPa"));
    trend.plot->PlaceCursor(second.timeMs);  // a third click starts again
    EXPECT_TRUE(trend.plot->DeltaText().isEmpty());
}

TEST_F(TrendWindow, TheValueAxisFitsTheDataTheDataAndThresholdsOrFixedLimits) {
    // Thresholds at 0 and 100 kPa, far from the data near 50 kPa.
    window().outputLower[0] = 0;
    window().outputHigher[0] = 100'000;
    TTrendWindow& trend = Open();
    Poll({50'000, 50'100, 50'050});  // a small drift
    // By default the axis takes in the thresholds, so the small drift looks flat.
    EXPECT_LT(trend.plot->model().bottom, 0.0);  // the thresholds in view: the drift is flat
    EXPECT_GT(trend.plot->model().top, 100.0);
    // Index 0 fits the data alone, so 50.0 to 50.1 kPa fills the plot.
    trend.axisChooser->setCurrentIndex(0);
    EXPECT_GT(trend.plot->model().bottom, 49.9);  // the drift fills the plot
    EXPECT_LT(trend.plot->model().top, 50.2);
    trend.axisChooser->setCurrentIndex(2);
    EXPECT_FALSE(trend.axisLow->isHidden());
    // The low box is only set. Finishing the high box applies both boxes, and a comma works as the
    // decimal point.
    trend.axisLow->setText(QStringLiteral("40"));
    trend.axisHigh->setText(QStringLiteral("60,5"));  // typed with a comma
    Q_EMIT trend.axisHigh->editingFinished();
    EXPECT_EQ(trend.plot->model().bottom, 40.0);
    EXPECT_EQ(trend.plot->model().top, 60.5);
}

TEST_F(TrendWindow, SaveCsvWritesTheShownSpanAndReportsAFileThatCannotBeWritten) {
    TTrendWindow& trend = Open();
    Poll({1000, 2000, 3000});
    const std::string path = user.folder() / "span.csv";
    // The fixture's dialogs hand out queued file names in turn.
    dialogs().files.push_back(QString::fromStdString(path));
    trend.buttonSaveCsv->click();
    const std::string csv = ReadAll(path);
    EXPECT_EQ(csv.rfind("time,utc_offset,value_pa,value,unit,out1,out2,out3,out4\n", 0), 0u);
    // The header plus one line for each of the three samples.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4);
    // The third sample's value_pa, value and unit.
    EXPECT_NE(csv.find(",3000,3.000,kPa,"), std::string::npos);
    EXPECT_TRUE(dialogs().boxes.empty());

    // A file in a folder that does not exist cannot be written.
    dialogs().files.push_back(QString::fromStdString(user.folder() / "missing/span.csv"));
    trend.buttonSaveCsv->click();
    // The second dialog opened in the folder of the first file.
    ASSERT_EQ(dialogs().fileDialogs.size(), 2u);
    // The first dialog opens with no folder; the second opens in the folder of the file saved
    // before.
    EXPECT_TRUE(dialogs().fileDialogs[0].folder.isEmpty());
    EXPECT_EQ(QDir::fromNativeSeparators(dialogs().fileDialogs[1].folder),
              QDir::fromNativeSeparators(QString::fromStdString(user.folder().path().string())));
    ASSERT_EQ(dialogs().boxes.size(), 1u);
    EXPECT_TRUE(dialogs().boxes[0].text.startsWith(QStringLiteral("Cannot write file")));
    EXPECT_EQ(dialogs().boxes[0].caption, QStringLiteral("Error"));
}

TEST_F(TrendWindow, RecordingAppendsEachPollAndAWriteFailureStopsItWithAMessage) {
    // Skipped where the platform gives no file size limit with which to make a write fail.
    KD4410_SKIP_WITHOUT_FILE_SIZE_LIMIT();
    TTrendWindow& trend = Open();
    const std::string path = user.folder() / "record.csv";
    dialogs().files.push_back(QString::fromStdString(path));
    trend.buttonRecord->click();
    ASSERT_TRUE(trend.recording());
    EXPECT_TRUE(trend.recordingState->text().contains(QString::fromStdString(path)));
    const QString statusText = window().StatusText();
    // Hidden, the window keeps recording, and an indicator label in the main window's status bar
    // shows this without changing the status text.
    trend.hide();  // recording goes on with the window closed, and the main window says so
    const auto* indicator = window().StatusBar1->findChild<QLabel*>(QStringLiteral("recordingIndicator"));
    ASSERT_NE(indicator, nullptr);
    EXPECT_FALSE(indicator->isHidden());
    EXPECT_EQ(window().StatusText(), statusText);  // the status bar's own text untouched
    Poll({1000, 2000});
    const std::string two = ReadAll(path);
    // The header plus the two rows.
    EXPECT_EQ(std::count(two.begin(), two.end(), '\n'), 3);
    {
        // The file may grow by only 10 bytes, too little for the next row, so the write fails. The
        // limit ends with the block.
        SmallFileLimit full(std::filesystem::file_size(path) + 10);
        Poll({3000});
    }
    // The failure stops the recording and reports it with the path; it also resets the state text
    // and hides the indicator, while polling and the actual value go on.
    EXPECT_FALSE(trend.recording());
    ASSERT_EQ(dialogs().boxes.size(), 1u);
    EXPECT_TRUE(dialogs().boxes[0].text.startsWith(QStringLiteral("The file cannot be written")));
    EXPECT_TRUE(dialogs().boxes[0].text.contains(QString::fromStdString(path)));
    EXPECT_EQ(trend.recordingState->text(), QStringLiteral("Not recording"));
    EXPECT_TRUE(indicator->isHidden());
    Poll({4000});  // the program goes on
    EXPECT_EQ(window().session().trendHistory().size(), 4u);
    EXPECT_TRUE(window().checkActualValue->isChecked());
}

TEST_F(TrendWindow, RecordingRefusesWhatIsNoFileAsksBeforeAForeignFileAndSaysWhenSamplesStop) {
    TTrendWindow& trend = Open();
#ifndef _WIN32  // Windows has no named pipes in the file system (mkfifo)
    const std::string fifo = user.folder() / "pipe";
    // mkfifo makes a named pipe in the file system. The recording refuses it as not a regular file
    // and returns at once.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    dialogs().files.push_back(QString::fromStdString(fifo));
    trend.buttonRecord->click();  // returns at once: no reader is waited for
    EXPECT_FALSE(trend.recording());
    ASSERT_EQ(dialogs().boxes.size(), 1u);
    EXPECT_TRUE(dialogs().boxes[0].text.startsWith(QStringLiteral("Not a regular file")));
#endif
    const size_t earlierBoxes = dialogs().boxes.size();

    // A long path is elided to fit: the window does not grow with it.
    const int narrowest = trend.minimumSizeHint().width();
    // A name of 200 characters plus .csv; the minimum width measured before it is chosen is
    // compared afterwards.
    const std::string longPath = user.folder() / (std::string(200, 'x') + ".csv");
    dialogs().files.push_back(QString::fromStdString(longPath));
    trend.buttonRecord->click();
    ASSERT_TRUE(trend.recording());
    EXPECT_TRUE(trend.recordingState->text().contains(QString::fromStdString(longPath)));  // whole, elided when drawn
    EXPECT_EQ(trend.minimumSizeHint().width(), narrowest);
    trend.buttonRecord->click();  // stopped
    EXPECT_FALSE(trend.recording());

    const std::string notes = user.folder() / "notes.csv";
    // A file whose content is not the trend's header.
    std::ofstream(notes, std::ios::binary) << "name,age\n";
    dialogs().files.push_back(QString::fromStdString(notes));
    // The box asks Yes or No. Without a queued answer it is taken as No, so the file is left as it
    // was.
    trend.buttonRecord->click();  // answered No
    EXPECT_FALSE(trend.recording());
    ASSERT_EQ(dialogs().boxes.size(), earlierBoxes + 1);
    EXPECT_EQ(dialogs().boxes.back().buttons, BoxButtons::YesNo);
    EXPECT_TRUE(dialogs().boxes.back().text.startsWith(QStringLiteral("The file does not begin with the trend's header")));
    EXPECT_EQ(ReadAll(notes), "name,age\n");
    dialogs().files.push_back(QString::fromStdString(notes));
    // Answered Yes, the recording appends to the foreign file.
    dialogs().AnswerNext(BoxAnswer::Yes);
    trend.buttonRecord->click();
    ASSERT_TRUE(trend.recording());

    TTrendRecording* recording = &trend.recordingBinding();
    int64_t steady = 0;
    // The recording's clock is replaced by a counter the test moves by hand.
    recording->clock = [&steady] { return steady; };
    Poll({1000});
    // Two seconds after the sample no note appears. One more second and the state says since when
    // no samples have come, so the limit lies above 2 s and at most 3 s.
    steady += 2000;
    recording->CheckQuiet();
    EXPECT_FALSE(trend.recordingState->text().contains(QStringLiteral("no samples since")));
    steady += 1000;
    recording->CheckQuiet();
    EXPECT_TRUE(trend.recordingState->text().endsWith(
        QStringLiteral("no samples since ") +
        QString::fromStdString(trend::LocalClockTime(window().session().trendHistory().Newest().timeMs))));
    // A new sample clears the note.
    Poll({2000});
    EXPECT_FALSE(trend.recordingState->text().contains(QStringLiteral("no samples since")));
    const std::string recorded = ReadAll(notes);
    // The file's own line plus the two samples, so no header is added to a foreign file.
    EXPECT_EQ(std::count(recorded.begin(), recorded.end(), '\n'), 3);
}

TEST(TrendPlace, ASavedPlaceOffEveryScreenComesBackAndTheFirstOpenLandsBesideTheMainWindow) {
    const QList<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    struct Case {
        QRect place, expected;
    };
    // Right of everything, the place moves onto the second screen and ends at its right side, 3200
    // - 700 = 2500. Above and left, it moves onto the first screen at its origin. A 4000 x 3000
    // place is shrunk to the whole second screen.
    const Case saved[] = {
        {QRect(100, 100, 700, 400), QRect(100, 100, 700, 400)},    // on the first screen: kept
        {QRect(2000, 50, 700, 400), QRect(2000, 50, 700, 400)},    // on the second
        {QRect(5000, 300, 700, 400), QRect(2500, 300, 700, 400)},  // right of everything: the second
        {QRect(-3000, -2000, 700, 400), QRect(0, 0, 700, 400)},    // above left: the first
        {QRect(100, -30, 700, 400), QRect(100, 0, 700, 400)},      // the title bar above the screen
        {QRect(3000, 2000, 4000, 3000), QRect(1920, 0, 1280, 1024)},  // too big: shrunk to the screen
    };
    for (const Case& c : saved) EXPECT_EQ(BringOntoScreens(c.place, screens), c.expected) << c.place.x();

    // Placed beside the window with an 8-pixel gap, 100 + 640 + 8 = 748. With no room on the
    // right, since 1840 + 8 + 900 passes 1920, it goes to the left at 1200 - 8 - 900 = 292.
    EXPECT_EQ(BesideWindow(QRect(100, 100, 640, 700), QSize(900, 480), screens), QRect(748, 100, 900, 480));
    EXPECT_EQ(BesideWindow(QRect(1200, 100, 640, 700), QSize(900, 480), {QRect(0, 0, 1920, 1080)}),
              QRect(292, 100, 900, 480));
}

TEST_F(TrendWindow, TheChartFollowsADarkPaletteWithReadableTexts) {
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Window, QColor(45, 45, 45));
    // The text colour chosen for the plot must reach a contrast of 4.5 even when the palette's own
    // text does not.
    dark.setColor(QPalette::Text, QColor(110, 110, 110));  // too dim on the dark plot: made readable
    dark.setColor(QPalette::WindowText, QColor(220, 220, 220));
    const TrendPlotColours colours = TrendPlotColours::For(dark);
    EXPECT_GE(ContrastRatio(colours.text, colours.background), 4.5);
    EXPECT_GE(ContrastRatio(colours.value, colours.background), 4.5);
    EXPECT_GE(ContrastRatio(colours.lower, colours.background), 3.0);
    EXPECT_GE(ContrastRatio(colours.higher, colours.background), 3.0);
    // A light palette built from a single grey.
    const TrendPlotColours light = TrendPlotColours::For(QPalette(QColor(240, 240, 240)));
    EXPECT_GE(ContrastRatio(light.text, light.background), 4.5);
    EXPECT_GE(ContrastRatio(light.value, light.background), 4.5);

    TTrendWindow& trend = Open();
    Poll({1000, 2000});
    trend.plot->setPalette(dark);
    const QImage drawn = trend.plot->grab().toImage();
    // The pixel near the corner has the Base colour.
    EXPECT_EQ(QColor(drawn.pixel(2, 2)), QColor(30, 30, 30));  // a dark plot, not a white card
}

TEST_F(TrendWindow, TheWindowRemembersItsPlaceBesideTheOptions) {
    TTrendWindow& trend = Open();
    // The size set here is kept when the window closes and is saved with the other settings.
    trend.setGeometry(120, 80, 700, 420);
    trend.close();
    window().SaveSettings();
    const auto place = files::LoadTrendWindowPlace();
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->width, 700);
    EXPECT_EQ(place->height, 420);
    EXPECT_EQ(files::LoadUserSettings().unitOfPressure, window().unitOfPressure);

    // A new main window reads the saved place, so the reopened window has the saved size.
    MakeWindow();
    BindWindow();
    EXPECT_EQ(Open().size(), QSize(700, 420));
}

}  // namespace
