// The chart's mapping of samples to pixel columns with its gaps, and the round ticks of both axes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trend/TrendChart.h"
#include "trend/TrendThresholds.h"
#include "support/TimeZone.h"

namespace {

using trend::TimeInterval;
using trend::TrendEventKind;
using trend::TrendHistory;

// Fixed base time in ms; every step, range and expected gap below is an offset from it, so the
// cases can be written in small numbers.
constexpr int64_t Start = 1'765'000'000'000;  // 2025-12-06 05:46:40 UTC

// A step of a made-up watch, in ms from Start: a sample (with its lamps), or a stop of the poll.
struct Step {
    // Sample appends a reading; Untick and Lost both become a Stop on the history, with the
    // Stopped or the LinkLost event kind.
    enum Kind { Sample, Untick, Lost } kind;
    int64_t ms;
    // Read only for Sample steps; stop steps leave it at 0.
    uint8_t lamps = 0;
};

// Each column as a letter: d a line starts, D a line goes on, . empty, _ no data; and its lamps.
std::pair<std::string, std::string> Columns(const trend::ChartMap& map) {
    std::string kinds, lamps;
    for (const trend::ChartColumn& c : map.columns) {
        kinds += c.data.samples > 0 ? (c.joinsPrevious ? 'D' : 'd') : c.noData ? '_' : '.';
        lamps += (c.lamps & 1) ? '1' : '0';
    }
    return {kinds, lamps};
}

// In the first case, 10 columns over 10,000 ms are 1000 ms each. The pause 2000→6000 is 4000 ms,
// above 2.5 × 1000, so gap {2000, 6000} blanks columns 3–5 and column 6 starts a new line 'd'. The
// lamp at 2000 lights column 2.
TEST(TrendChart, GapsBreakTheLineAndTheShadingAndAreShownAsNoData) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int64_t fromMs, toMs;
        size_t columns;
        std::string kinds, lamps;
        std::vector<TimeInterval> gaps;  // ms from Start
    };
    // Samples every 1000 ms from from to to, both ends included.
    auto every = [](int64_t from, int64_t to, uint8_t lamps = 0) {
        std::vector<Step> steps;
        for (int64_t t = from; t <= to; t += 1000) steps.push_back({Step::Sample, t, lamps});
        return steps;
    };
    // a is taken by value so it can be extended and returned without touching the caller's vector.
    auto join = [](std::vector<Step> a, const std::vector<Step>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // With 500 ms columns (the lost-link case), columns alternate '.' and 'D' and the line still
    // joins across the empty ones. The gap runs from the last sample before the loss (2000) to the
    // next sample (3000). A gap reaching past the range is clipped to it, as {5000, 10'000} and
    // {-3000, 0} show. Silence after the newest sample is a gap even with no stop.
    const Case cases[] = {
        {"a pause of more than 2.5 intervals, the lamp lit before it",
         {{Step::Sample, 0}, {Step::Sample, 1000}, {Step::Sample, 2000, 1}, {Step::Sample, 6000}, {Step::Sample, 7000},
          {Step::Sample, 8000}, {Step::Sample, 9000}},
         0, 10'000, 10, "dDD___dDDD", "0010000000", {{2000, 6000}}},
        {"a pause of exactly 2.5 intervals is no gap", {{Step::Sample, 0}, {Step::Sample, 2500}}, 0, 5000, 2, "dD", "00", {}},
        {"a lost link, then samples again",
         {{Step::Sample, 0}, {Step::Sample, 1000}, {Step::Sample, 2000, 1}, {Step::Lost, 2500}, {Step::Sample, 3000},
          {Step::Sample, 4000}},
         0, 5000, 10, "d.D.D_d.D.", "0000100000", {{2000, 3000}}},
        {"a lost link with nothing since",
         {{Step::Sample, 0, 1}, {Step::Sample, 1000, 1}, {Step::Sample, 2000, 1}, {Step::Lost, 2500}},
         0, 5000, 5, "dDD__", "11100", {{2000, 5000}}},
        {"an untick shorter than the gap limit still breaks the line",
         {{Step::Sample, 0}, {Step::Sample, 1000}, {Step::Untick, 1200}, {Step::Sample, 2000}, {Step::Sample, 3000}},
         0, 4000, 8, "d.D_d.D.", "00000000", {{1000, 2000}}},
        {"long-span columns straddling a gap hold data but are not joined across it",
         join(every(0, 59'000, 1), every(120'000, 179'000)), 0, 180'000, 4, "dDdD", "1100", {{59'000, 120'000}}},
        {"a gap crossing the left edge", join(every(0, 1000), every(10'000, 11'000)), 5000, 12'000, 7, "_____dD",
         "0000000", {{5000, 10'000}}},
        {"the time before the first sample", every(0, 1000), -3000, 2000, 5, "___dD", "00000", {{-3000, 0}}},
        {"a silent spell after the newest sample", every(0, 1000), 0, 6000, 6, "dD____", "000000", {{1000, 6000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TrendHistory history;
        for (const Step& s : c.steps) {
            // The value only varies a little (ms % 7); the cases check column kinds, lamps and
            // gaps, not values.
            if (s.kind == Step::Sample) history.Append({Start + s.ms, 1000.0f + float(s.ms % 7), s.lamps});
            else history.Stop({Start + s.ms, s.kind == Step::Lost ? TrendEventKind::LinkLost : TrendEventKind::Stopped});
        }
        trend::SpanRange range;
        range.startMs = Start + c.fromMs;
        range.endMs = Start + c.toMs;
        // Half-open index range: first is the first sample at or after the start. last is one past
        // the last sample at or before endMs, so a sample exactly at endMs is included.
        range.first = history.FirstAtOrAfter(range.startMs);
        range.last = history.FirstAtOrAfter(range.endMs + 1);
        const trend::ChartMap map = trend::MapToColumns(history, range, c.columns);
        const auto [kinds, lamps] = Columns(map);
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(lamps, c.lamps);
        std::vector<TimeInterval> gaps;
        // Shifted back to offsets from Start to compare with the cases.
        for (const TimeInterval& g : map.gaps) gaps.push_back({g.startMs - Start, g.endMs - Start});
        EXPECT_EQ(gaps, c.gaps);
    }
}

TEST(TrendChart, ALostLinkIsMarkedAndTheFirstSampleAfterItRegainsIt) {
    TrendHistory history;
    history.Append({Start, 1, 0});
    history.Stop({Start + 500, TrendEventKind::LinkLost});
    // LatestMs stays at the loss time, and no third event appears, so the later untick is not
    // recorded over the loss.
    history.Stop({Start + 600, TrendEventKind::Stopped});  // the poll's untick after it: the loss is what counts
    EXPECT_TRUE(history.stopped());
    EXPECT_EQ(history.LatestMs(), Start + 500);
    // The first sample after the stop clears stopped, is flagged resumed and adds a LinkRegained
    // event at its own time.
    history.Append({Start + 9000, 2, 0});
    EXPECT_FALSE(history.stopped());
    EXPECT_TRUE(history.Newest().resumed);
    EXPECT_FALSE(history[0].resumed);
    ASSERT_EQ(history.events().size(), 2u);
    EXPECT_EQ(history.events()[0].kind, TrendEventKind::LinkLost);
    EXPECT_EQ(history.events()[1].kind, TrendEventKind::LinkRegained);
    EXPECT_EQ(history.events()[1].timeMs, Start + 9000);
}

// In the first case, 0..9.7 with at most 5 ticks: a step of 1 would give 10 ticks, so 2 is taken,
// giving 0,2,4,6,8. For -250..250 with 4, step 100 would give 5 ticks, so 200 gives three. Ticks
// stay inside the range, so 1681..9000 starts at 2000.
TEST(TrendChart, ValueTicksAreRoundStepsOfOneTwoOrFive) {
    struct Case {
        double low, high;
        int maxTicks;
        double step;
        std::vector<double> values;
        int decimals;
    };
    const Case cases[] = {
        {0, 9.7, 5, 2, {0, 2, 4, 6, 8}, 0},
        {1681, 9000, 5, 2000, {2000, 4000, 6000, 8000}, 0},
        {-0.013, 0.021, 4, 0.01, {-0.01, 0, 0.01, 0.02}, 2},
        {0.95, 1.05, 5, 0.02, {0.96, 0.98, 1.0, 1.02, 1.04}, 2},
        {-250, 250, 4, 200, {-200, 0, 200}, 0},
        {99.2, 101.7, 6, 0.5, {99.5, 100, 100.5, 101, 101.5}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << " .. " << c.high);
        const trend::ValueTicks ticks = trend::RoundValueTicks(c.low, c.high, c.maxTicks);
        EXPECT_DOUBLE_EQ(ticks.step, c.step);
        ASSERT_EQ(ticks.values.size(), c.values.size());
        // Tolerance scales with the step because multiples such as 0.96 are not exact in binary.
        for (size_t i = 0; i < c.values.size(); ++i) EXPECT_NEAR(ticks.values[i], c.values[i], c.step * 1e-9);
        EXPECT_EQ(trend::StepDecimals(ticks.step), c.decimals);
    }
    // An empty range or an infinite bound yields no ticks.
    EXPECT_TRUE(trend::RoundValueTicks(5, 5, 5).values.empty());
    EXPECT_TRUE(trend::RoundValueTicks(0, std::numeric_limits<double>::infinity(), 5).values.empty());
}

// The expected labels are local times in the case's zone: CET is one hour ahead, so the first tick
// of the minute case is 06:46:40. A date is prefixed only at the first tick and at a local
// midnight. The 24-hour case steps in 3 hours from the first round hour, 09:00. The IST case is
// 5:30 ahead, giving ticks at 12:00, 13:00 and 14:00.
TEST(TrendChart, TimeTicksAreRoundLocalTimesWithTheDateWhereTheDayChanges) {
    struct Case {
        const char* zone;
        int64_t fromMs, toMs;  // from Start
        int maxTicks;
        std::vector<std::string> labels;  // "date time" or "time"
    };
    constexpr int64_t H = 3'600'000;
    const Case cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", 0, 60'000, 6,
         {"06:46:40", "06:46:50", "06:47:00", "06:47:10", "06:47:20", "06:47:30", "06:47:40"}},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 0, 24 * H, 8,
         {"2025-12-06 09:00", "12:00", "15:00", "18:00", "21:00", "2025-12-07 00:00", "03:00", "06:00"}},
        // 23:50 to 00:10 local time: the date at the first tick and at midnight.
        {"CET-1CEST,M3.5.0,M10.5.0/3", 61'400'000, 61'400'000 + 1'200'000, 5,
         {"2025-12-06 23:50", "23:55", "2025-12-07 00:00", "00:05", "00:10"}},
        {"IST-5:30", 0, 3 * H, 4, {"12:00", "13:00", "14:00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        testsupport::TimeZone zone(c.zone);
        std::vector<std::string> labels;
        for (const trend::TimeTick& t : trend::RoundTimeTicks(Start + c.fromMs, Start + c.toMs, c.maxTicks))
            labels.push_back(t.date.empty() ? t.time : t.date + " " + t.time);
        EXPECT_EQ(labels, c.labels);
    }
}

}  // namespace

namespace {

// A set noted again unchanged at 20 adds no step. Before the first note, at 10, its values extend
// back to the range start. Each segment is clipped to [from, to]. An output whose own thresholds
// never changed stays one segment even while other outputs change, and an empty range or an empty
// history gives none.
TEST(TrendThresholds, EachOutputsThresholdsAreDrawnAsTheyWereAtEachMoment) {
    trend::ThresholdHistory history;
    trend::ThresholdSet set;
    set.lower = {100, 200, 300, 400};
    set.higher = {1000, 2000, 3000, 4000};
    history.Note(10, set);
    history.Note(20, set);  // unchanged: no step
    set.lower[1] = 250;     // output 2 only
    history.Note(30, set);
    set.lower[0] = 150;
    set.higher[0] = 1500;
    history.Note(50, set);
    using S = trend::ThresholdSegment;
    struct Case {
        size_t output;
        int64_t from, to;
        std::vector<S> segments;
    };
    const Case cases[] = {
        {0, 0, 100, {{0, 50, 100, 1000}, {50, 100, 150, 1500}}},  // before the first step: the first
        {0, 40, 45, {{40, 45, 100, 1000}}},
        {1, 0, 100, {{0, 30, 200, 2000}, {30, 100, 250, 2000}}},
        {2, 15, 60, {{15, 60, 300, 3000}}},                       // others' changes leave it whole
        {0, 60, 60, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(history.Segments(c.output, c.from, c.to), c.segments) << c.output << " " << c.from;
    EXPECT_TRUE(trend::ThresholdHistory().Segments(0, 0, 100).empty());
}

}  // namespace

namespace {

// SampleAt returns the nearest sample only within 500 ms. -400 gives the sample at 0, -600 gives
// nothing, and 1400 and 1600 fall to 1000 and 2000. 5500 lies in the long pause with no sample
// near.
TEST(TrendChart, TheCursorReadsTheNearestSampleButNothingInAGap) {
    trend::TrendHistory history;
    for (int64_t t : {0, 1000, 2000, 9000}) history.Append({Start + t, float(t), uint8_t(t == 1000 ? 3 : 0)});
    struct Case {
        int64_t at;
        std::optional<int64_t> sample;
    };
    const Case cases[] = {{-400, 0}, {-600, std::nullopt}, {1400, 1000}, {1600, 2000}, {5500, std::nullopt},
                          {8600, 9000}, {9400, 9000}, {9600, std::nullopt}};
    for (const Case& c : cases) {
        const auto s = trend::SampleAt(history, Start + c.at, 500);
        ASSERT_EQ(s.has_value(), c.sample.has_value()) << c.at;
        if (s) {
            EXPECT_EQ(s->timeMs, Start + *c.sample) << c.at;
        }
    }
    // The found sample carries its lamps: the one at 1000 was appended with 3.
    EXPECT_EQ(trend::SampleAt(history, Start + 1100, 500)->lamps, 3);
    EXPECT_FALSE(trend::SampleAt(trend::TrendHistory(), Start, 500).has_value());
    testsupport::TimeZone zone("UTC0");
    // In UTC the clock text has milliseconds, so +157 ms reads as ".157".
    EXPECT_EQ(trend::LocalClockTimeMs(Start + 157), "05:46:40.157");
}

}  // namespace
