// The live right edge while the link is lost: the gap after the last sample grows to now.
#include <gtest/gtest.h>

#include "trend/TrendChart.h"

namespace {

using namespace trend;

constexpr int64_t T0 = 1'765'000'000'000;

// Only a history stopped by a lost link grows. A span ending at the edge slides right to now and
// keeps its length, while All keeps its start and widens. A span panned back, or a now before the
// edge, is returned unchanged.
TEST(GrowToNow, OnlyALiveViewOfALostLinkMovesItsRightEdgeToNow) {
    TrendHistory history;
    for (int i = 0; i < 100; ++i) history.Append({T0 + i * 1000LL, float(i), 0});
    const int64_t lostAt = T0 + 100'000;
    // Taken while still polling, before any stop.
    const SpanRange minute = RangeOfSpan(history, TrendSpan::Minute);

    // Polling: nothing grows.
    EXPECT_EQ(GrowToNow(history, minute, lostAt + 5000).endMs, minute.endMs);
    // An operator's stop gives the same result as polling.
    history.Stop({lostAt, TrendEventKind::Stopped});  // unticked by the operator: nothing grows either
    EXPECT_EQ(GrowToNow(history, minute, lostAt + 5000).endMs, minute.endMs);

    TrendHistory lost;
    for (int i = 0; i < 100; ++i) lost.Append({T0 + i * 1000LL, float(i), 0});
    lost.Stop({lostAt, TrendEventKind::LinkLost});
    const int64_t edge = lost.LatestMs();
    ASSERT_EQ(edge, lostAt);
    // Ending at the loss time makes these views live; pannedBack ends 30 s earlier.
    const SpanRange liveMinute = RangeOfSpan(lost, TrendSpan::Minute, &edge);
    const SpanRange liveAll = RangeOfSpan(lost, TrendSpan::All, &edge);
    const int64_t back = edge - 30'000;
    const SpanRange pannedBack = RangeOfSpan(lost, TrendSpan::Minute, &back);

    struct Case {
        const char* what;
        SpanRange range;
        int64_t now;
        int64_t start, end;
        size_t first, last;
    };
    // With edge at T0 + 100'000, a minute grown to edge + 20'000 starts at T0 + 60'000, which is
    // sample 60. When now is two minutes on, the span lies wholly after sample 99, so first and
    // last are both 100 and the range is empty.
    const Case cases[] = {
        {"a span moves and keeps its length", liveMinute, edge + 20'000, edge - 40'000, edge + 20'000, 60, 100},
        {"all of it widens", liveAll, edge + 20'000, T0, edge + 20'000, 0, 100},
        {"past the last sample: no sample left", liveMinute, edge + 120'000, edge + 60'000, edge + 120'000, 100, 100},
        {"a view back in the history stays", pannedBack, edge + 20'000, back - 60'000, back, pannedBack.first,
         pannedBack.last},
        {"a clock behind the edge changes nothing", liveMinute, edge - 5000, edge - 60'000, edge, liveMinute.first,
         liveMinute.last},
    };
    for (const Case& c : cases) {
        const SpanRange grown = GrowToNow(lost, c.range, c.now);
        EXPECT_EQ(grown.startMs, c.start) << c.what;
        EXPECT_EQ(grown.endMs, c.end) << c.what;
        EXPECT_EQ(grown.first, c.first) << c.what;
        EXPECT_EQ(grown.last, c.last) << c.what;
    }

    // The columns after the last sample are a gap up to now.
    const SpanRange grown = GrowToNow(lost, liveMinute, edge + 20'000);
    const ChartMap map = MapToColumns(lost, grown, 80);
    ASSERT_FALSE(map.gaps.empty());
    // The gap starts at the last sample, T0 + 99'000, not at the loss time.
    EXPECT_EQ(map.gaps.back(), (TimeInterval{T0 + 99'000, edge + 20'000}));
    EXPECT_TRUE(map.columns.back().noData);
}

}  // namespace
