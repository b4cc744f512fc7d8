// The trend's chart drawn offscreen and read back pixel by pixel: the lanes' numbers at every
// font size, the colours of the value and the thresholds under light and dark palettes, the
// time labels at the right edge, the readouts beside the newest data and the marks where the
// data leave fixed limits.
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <array>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

#include "app/TrendPlot.h"
#include "app/WindowLook.h"
#include "support/TimeZone.h"

namespace {

// On a round hour, so that a time tick falls on the right edge of a span that ends there.
constexpr int64_t End = 490'278LL * 3'600'000;
// Ten minutes in milliseconds.
constexpr int64_t TenMinutes = 600'000;

// Each test fills a history, hands it to the plot with fixed thresholds through Draw, then renders
// the widget to an image and checks its pixels against the plot's own geometry.
class TrendPlot : public ::testing::Test {
protected:
    // A sample a second over the ten minutes before End, of value(seconds from the start).
    void Fill(const std::function<float(int)>& value, uint8_t lamps = 0) {
        // 601 samples, with i running from 0 to 600 inclusive, so the first lies at End minus ten
        // minutes and the last lies exactly on End.
        for (int i = 0; i <= 600; ++i) history.Append({End - TenMinutes + i * 1000LL, value(i), lamps});
    }

    // The thresholds are 20 and 40, in the same numbers as the values. The fixed limits matter
    // only in the Fixed mode.
    void Draw(trend::AxisMode axis = trend::AxisMode::FitDataAndThresholds, double low = 0, double high = 0) {
        TrendPlotInput input;
        input.history = &history;
        input.range = trend::RangeOfSpan(history, trend::TrendSpan::TenMinutes);
        input.unit = QStringLiteral("kPa");
        input.lower = 20;
        input.higher = 40;
        input.axis = axis;
        input.fixedLow = low;
        input.fixedHigh = high;
        plot.SetData(input);
    }

    // grab renders the widget without a visible screen; the conversion gives a format in which
    // pixel colours compare without alpha.
    QImage Image() { return plot.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Maps a time to a pixel column linearly over the model's span. A time halfway between startMs
    // and endMs falls on the plot area's centre.
    double X(int64_t timeMs) const {
        const QRectF area = plot.PlotArea();
        const auto& m = plot.model();
        return area.left() + double(timeMs - m.startMs) / double(m.endMs - m.startMs) * area.width();
    }

    // Whether the pixel stands out from the background as text does.
    static bool Ink(const QImage& image, int x, int y, const QColor& background) {
        const QColor c = image.pixelColor(x, y);
        return std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                   std::abs(c.blue() - background.blue()) > 120;
    }

    TrendPlotColours Colours() const { return TrendPlotColours::For(plot.palette()); }

    trend::TrendHistory history;
    TTrendPlot plot;
};

TEST_F(TrendPlot, TheLanesNumbersAreAsTallAsTheFontAndNeverOverlapAtAnySize) {
    // Values cycle from 30 to 49, and two lamp bits are set so that the lanes carry shading beside
    // their numbers.
    Fill([](int i) { return float(30 + i % 20); }, 0b0101);
    plot.SetTexts(QStringLiteral("no data"), {}, {QStringLiteral("Actual value"), QStringLiteral("Lower value"),
                                                  QStringLiteral("Higher value")});
    for (const int pixels : {8, 11, 13, 16, 20, 28}) {
        QFont font = plot.font();
        font.setPixelSize(pixels);
        plot.setFont(font);
        // Never lower than the plot's minimum height, which may grow with the font.
        plot.resize(640, std::max(plot.minimumHeight(), 360));
        Draw();
        const int line = QFontMetrics(font).height();
        // Each of the four lane labels is at least one text line tall and ends no lower than the
        // next one begins.
        for (size_t i = 0; i < 4; ++i) {
            const QRectF label = plot.LaneLabelRect(i);
            EXPECT_GE(label.height(), line) << pixels << " px, lane " << i + 1;
            if (i < 3) {
                EXPECT_LE(label.bottom(), plot.LaneLabelRect(i + 1).top()) << pixels << " px";
            }
        }
        EXPECT_GE(plot.LanesArea().top(), plot.PlotArea().bottom() + line / 2.0) << "below the lowest value's label";
        EXPECT_LE(plot.LanesArea().bottom() + 2 * line, plot.height()) << "room for the time labels";
        EXPECT_GE(plot.PlotArea().height(), 50) << pixels << " px";

        // The numbers as drawn: four separate runs of rows, each inside its own lane and whole.
        const QImage image = Image();
        const QColor background = Colours().background;
        // Only the columns left of the lanes are scanned, with 3 pixels to spare; this is where
        // the lane numbers stand.
        const int right = int(plot.LanesArea().left()) - 3;
        std::vector<std::pair<int, int>> runs;
        // Inked rows are merged into runs. A row next to the previous run extends it, and any
        // blank row starts a new one, so rows 200 to 210 and 215 to 225 give two runs.
        for (int y = int(plot.LanesArea().top()); y < int(std::ceil(plot.LanesArea().bottom())); ++y) {
            bool ink = false;
            for (int x = 0; x < right && !ink; ++x) ink = Ink(image, x, y, background);
            if (!ink) continue;
            if (!runs.empty() && runs.back().second == y - 1) runs.back().second = y;
            else runs.emplace_back(y, y);
        }
        // Nor does the legend run into the unit above the values.
        const int unitEnd = QFontMetrics(font).horizontalAdvance(QStringLiteral("kPa"));
        // The five columns just past the unit's width must stay blank in every row above the plot
        // area.
        for (int y = 0; y < int(plot.PlotArea().top()) - 1; ++y)
            for (int x = unitEnd + 2; x < unitEnd + 7; ++x) EXPECT_FALSE(Ink(image, x, y, background)) << pixels << " px: legend at " << x << ',' << y;
        // Exactly four runs, one per lane number. Two numbers touching would give three runs; a
        // number cut in two would give five.
        ASSERT_EQ(runs.size(), 4u) << pixels << " px";
        for (size_t i = 0; i < 4; ++i) {
            const QRectF label = plot.LaneLabelRect(i);
            EXPECT_GE(runs[i].first, label.top() - 1) << pixels << " px, lane " << i + 1;
            EXPECT_LE(runs[i].second, label.bottom() + 1) << pixels << " px, lane " << i + 1;
            // The digit's tight height; a run may lose a row at either end and still count as
            // whole.
            const int whole = QFontMetrics(font).tightBoundingRect(QString::number(i + 1)).height();
            // A faint anti-aliased row at the top and the bottom may fall under the ink threshold
            // (as with Windows' fonts); a clipped digit loses far more.
            EXPECT_GE(runs[i].second - runs[i].first + 1, whole - 2) << pixels << " px, lane " << i + 1 << " cut off";
        }
    }
}

// CIE 1976 colour difference: about 2.3 is just noticeable; 40 and more reads as another colour.
double DeltaE(const QColor& a, const QColor& b) {
    // sRGB is linearised, taken to XYZ with X and Z divided by those of the D65 white point, and
    // then converted to L*a*b*.
    auto lab = [](const QColor& c) {
        auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        const double r = linear(c.redF()), g = linear(c.greenF()), bl = linear(c.blueF());
        const double x = (0.4124 * r + 0.3576 * g + 0.1805 * bl) / 0.95047;
        const double y = 0.2126 * r + 0.7152 * g + 0.0722 * bl;
        const double z = (0.0193 * r + 0.1192 * g + 0.9505 * bl) / 1.08883;
        // Uses the cube root above the small threshold and a straight line below it, so that
        // values near black avoid the cube root's steep start.
        auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
        return std::array<double, 3>{116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
    };
    const auto p = lab(a), q = lab(b);
    // The straight-line distance in L*a*b*. White against black gives about 100, from an L* of 100
    // to 0.
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

TEST_F(TrendPlot, TheValueAndBothThresholdsDifferFromEachOtherAndTheBackgroundUnderEveryPalette) {
    struct Look {
        const char* name;
        QColor base;
    };
    // Seven backgrounds from white to black, so both light and dark palettes are tried.
    const Look looks[] = {{"white", Qt::white},           {"light grey", QColor(240, 240, 240)},
                          {"grey", QColor(190, 190, 190)}, {"mid grey", QColor(128, 128, 128)},
                          {"dark", QColor(30, 30, 30)},    {"dark grey", QColor(60, 60, 60)},
                          {"black", Qt::black}};
    // Rises from 10 to 60 over the ten minutes (600 / 12 = 50 steps), crossing both thresholds.
    Fill([](int i) { return float(10 + i / 12); });  // from below the lower to above the higher value
    plot.resize(640, 360);
    for (const Look& look : looks) {
        // The window colours come from a lighter shade. Base is the plot's background, and Text is
        // picked dark or light by the base's lightness.
        QPalette palette(QColor(look.base).lighter(110));
        palette.setColor(QPalette::Base, look.base);
        palette.setColor(QPalette::Text, look.base.lightness() < 128 ? QColor(220, 220, 220) : QColor(20, 20, 20));
        const TrendPlotColours c = TrendPlotColours::For(palette);
        EXPECT_EQ(c.background, look.base) << look.name;
        const std::array<std::pair<const char*, QColor>, 3> lines = {
            {{"value", c.value}, {"lower", c.lower}, {"higher", c.higher}}};
        for (size_t i = 0; i < lines.size(); ++i) {
            // The value line needs a contrast of 4.5 against the background; each threshold line
            // needs 3.0.
            EXPECT_GE(ContrastRatio(lines[i].second, c.background), i == 0 ? 4.5 : 3.0) << look.name << ' ' << lines[i].first;
            for (size_t j = i + 1; j < lines.size(); ++j)
                EXPECT_GE(DeltaE(lines[i].second, lines[j].second), 40.0)
                    << look.name << ": " << lines[i].first << " and " << lines[j].first;
        }

        // Drawn in those colours.
        plot.setPalette(palette);
        Draw();
        const QImage image = Image();
        // Only exact colour matches count, so anti-aliased edges are left out; more than 20 such
        // pixels show the line was drawn in that colour.
        for (const auto& [name, colour] : lines) {
            int found = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) found += image.pixelColor(x, y) == colour;
            EXPECT_GT(found, 20) << look.name << ": the " << name << " line";
        }
    }
}

TEST_F(TrendPlot, NoTimeLabelIsCutOffAtTheRightEdge) {
    // A fixed zone, so the labels' text and width do not depend on the machine's zone.
    const testsupport::TimeZone utc("UTC0");
    Fill([](int i) { return float(i % 50); });
    // Three widths, one of them odd, so the right edge falls at different places within a label.
    for (const int width : {420, 640, 901}) {
        plot.resize(width, 360);
        Draw();
        ASSERT_FALSE(plot.model().timeTicks.empty());
        const trend::TimeTick& last = plot.model().timeTicks.back();
        // End lies on a round hour, so a tick is expected on the right edge itself, where a cut
        // label would show.
        ASSERT_EQ(last.timeMs, plot.model().endMs) << "a tick on the right edge";
        const QImage image = Image();
        const QColor background = Colours().background;
        // The band of the time labels: from 4 pixels below the lanes, one text line less 2 pixels
        // tall.
        const int top = int(plot.LanesArea().bottom()) + 4, bottom = top + plot.fontMetrics().height() - 2;
        auto inkInColumn = [&](int x) {
            for (int y = top; y < bottom; ++y)
                if (Ink(image, x, y, background)) return true;
            return false;
        };
        // The rightmost inked column. If it were the last column, the label would touch the edge.
        int right = width - 1;
        while (right > 0 && !inkInColumn(right)) --right;
        EXPECT_LT(right, width - 1) << width << ": the last label runs into the edge";
        // Walks left across gaps of up to 6 blank columns. With ink at 600 and nothing from 599 to
        // 593, the walk stops at 593, where 600 - 593 = 7.
        int left = right;  // across the gaps between characters, not to the label before
        for (int x = right; x > right - 200 && x >= 0; --x)
            if (inkInColumn(x)) left = x;
            else if (left - x > 6) break;
        const QString text = QString::fromStdString(last.time);
        // The drawn width may fall short of the label's tight width by 2 pixels at most.
        EXPECT_GE(right - left + 1, plot.fontMetrics().tightBoundingRect(text).width() - 2)
            << width << ": \"" << text.toStdString() << "\" shown whole";
    }
}

TEST_F(TrendPlot, ReadoutsNeverCoverTheNewestData) {
    struct Case {
        const char* what;
        std::function<float(int)> value;
    };
    // For i from 540 on, the value moves by 1 each second, so the last minute rises from 30 to 90
    // or falls to -30, beyond the thresholds of 20 and 40.
    const Case cases[] = {
        {"rising to the top right", [](int i) { return i < 540 ? 30.0f : 30.0f + float(i - 540); }},
        {"falling to the bottom right", [](int i) { return i < 540 ? 30.0f : 30.0f - float(i - 540); }},
        {"at the top throughout", [](int) { return 45.0f; }},
        {"swinging over the whole height", [](int i) { return i % 2 ? 0.0f : 60.0f; }},
    };
    for (const Case& c : cases) {
        trend::TrendHistory samples;
        // A fresh plot for each case, so cursors placed in one case do not carry into the next.
        TTrendPlot local;
        local.resize(420, 300);
        for (int i = 0; i <= 600; ++i) samples.Append({End - TenMinutes + i * 1000LL, c.value(i), 0});
        TrendPlotInput input;
        input.history = &samples;
        input.range = trend::RangeOfSpan(samples, trend::TrendSpan::TenMinutes);
        input.unit = QStringLiteral("kPa");
        input.lower = 20;
        input.higher = 40;
        local.SetData(input);
        local.SetTexts(QStringLiteral("no data"), {}, {QStringLiteral("Actual value"), QStringLiteral("Lower value"),
                                                       QStringLiteral("Higher value")});
        const QImage before = local.grab().toImage().convertToFormat(QImage::Format_RGB32);

        // The pointer and both placed cursors in the older half: three readouts' worth of text.
        const QRectF area = local.PlotArea();
        // Two cursors at one and two minutes, plus the pointer at 30 % of the width, all in the
        // older half, give three readouts.
        local.PlaceCursor(End - TenMinutes + 60'000);
        local.PlaceCursor(End - TenMinutes + 120'000);
        const QPointF at(area.left() + area.width() * 0.3, area.center().y());
        // A move with no button is a hover, which brings up the pointer's readout.
        QMouseEvent move(QEvent::MouseMove, at, local.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&local, &move);
        const QImage after = local.grab().toImage().convertToFormat(QImage::Format_RGB32);

        // The newest data: the trace's pixels in the last 30 columns it reaches.
        const QColor trace = TrendPlotColours::For(local.palette()).value;
        // The rightmost column holding a trace-coloured pixel before any readout was drawn.
        int last = -1;
        for (int x = int(area.left()) + 1; x < int(area.right()); ++x)
            for (int y = int(area.top()) + 1; y < int(area.bottom()); ++y)
                if (before.pixelColor(x, y) == trace) last = x;
        ASSERT_GT(last, int(area.center().x())) << c.what;
        int covered = 0, tracePixels = 0;
        // Every trace pixel in the 31 columns ending there must be unchanged after the readouts.
        for (int x = last - 30; x <= last; ++x)
            for (int y = int(area.top()); y <= int(area.bottom()); ++y)
                if (before.pixelColor(x, y) == trace) {
                    ++tracePixels;
                    covered += after.pixel(x, y) != before.pixel(x, y);
                }
        EXPECT_GT(tracePixels, 10) << c.what;
        EXPECT_EQ(covered, 0) << c.what;
        // Without this check, the zero above could hold simply because nothing was drawn at all.
        int changed = 0;  // the readouts were drawn somewhere
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x) changed += after.pixel(x, y) != before.pixel(x, y);
        EXPECT_GT(changed, 1000) << c.what;
    }
}

TEST_F(TrendPlot, DataBeyondFixedLimitsAreMarkedAtTheEdgeWhereTheyLeave) {
    // Inside, above the top, inside, below the bottom, inside.
    Fill([](int i) { return i >= 100 && i < 200 ? 100.0f : i >= 300 && i < 400 ? -10.0f : 50.0f; });
    plot.resize(640, 360);
    // The data are 100 from second 100 to 199, -10 from 300 to 399 and 50 otherwise, so limits of
    // 0 and 60 give one stretch above and one below.
    Draw(trend::AxisMode::Fixed, 0, 60);
    const auto& m = plot.model();
    ASSERT_EQ(m.above.size(), 1u);
    ASSERT_EQ(m.below.size(), 1u);
    // Milliseconds per pixel column; the stretches' ends may be off by two columns.
    const double column = double(m.endMs - m.startMs) / plot.Columns();
    const int64_t start = End - TenMinutes;
    EXPECT_NEAR(double(m.above[0].startMs - start), 100'000, 2 * column);
    EXPECT_NEAR(double(m.above[0].endMs - start), 200'000, 2 * column);
    EXPECT_NEAR(double(m.below[0].startMs - start), 300'000, 2 * column);
    EXPECT_NEAR(double(m.below[0].endMs - start), 400'000, 2 * column);

    const QImage image = Image();
    const QColor trace = Colours().value;
    const QRectF area = plot.PlotArea();
    // Trace-coloured pixels in the rows along an edge, around a time.
    auto atEdge = [&](int64_t seconds, bool top) {
        // Counts trace pixels in 7 columns around the time and in the 4 rows just inside the top
        // or bottom edge.
        int count = 0;
        const int x0 = int(X(start + seconds * 1000));
        for (int x = x0 - 3; x <= x0 + 3; ++x)
            for (int d = 1; d <= 4; ++d) count += image.pixelColor(x, int(top ? area.top() + d : area.bottom() - d)) == trace;
        return count;
    };
    EXPECT_GT(atEdge(150, true), 6) << "above: marked along the top";
    EXPECT_GT(atEdge(350, false), 6) << "below: marked along the bottom";
    EXPECT_EQ(atEdge(50, true), 0) << "inside: no mark";
    EXPECT_EQ(atEdge(250, false), 0) << "inside: no mark";
    // A triangle where the data leave: wider than the trace's step up.
    int triangle = 0;
    const int leave = int(X(m.above[0].startMs));
    // Row 5 below the top, over 13 columns around where the data leave, must hold at least 4 trace
    // pixels.
    for (int x = leave - 6; x <= leave + 6; ++x) triangle += image.pixelColor(x, int(area.top()) + 5) == trace;
    EXPECT_GE(triangle, 4);

    // Fitting the data takes in both 100 and -10, so no stretch lies beyond the axis.
    Draw(trend::AxisMode::FitData);  // the axis fits the data: nothing beyond it
    EXPECT_TRUE(plot.model().above.empty());
    EXPECT_TRUE(plot.model().below.empty());
}

}  // namespace
