#include "ctl/Rendezvous.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Runs one meeting of `threads` threads, of which those with an odd index leave when `someLeave`;
// returns how many of those that waited saw fewer than all arrivals at release.
int EarlyReleases(int threads, bool someLeave) {
    ctl::Rendezvous rendezvous(static_cast<std::size_t>(threads));
    std::atomic<int> arrived{0};
    std::atomic<int> early{0};
    {
        std::vector<std::jthread> pool;
        for (int i = 0; i < threads; ++i)
            pool.emplace_back([&, i] {
                arrived.fetch_add(1);
                if (someLeave && i % 2 == 1) {
                    rendezvous.Leave();
                    return;
                }
                rendezvous.ArriveAndWait();
                if (arrived.load() != threads) early.fetch_add(1);
            });
    }
    return early.load();
}

// A missed wake-up leaves a thread waiting for ever: many short meetings in a row give it every
// chance to show (the test's time-out catches the hang).
TEST(Rendezvous, EveryMeetingReleasesAllItsThreadsOnlyWhenTheLastHasCome) {
    for (const bool someLeave : {false, true})
        for (int round = 0; round < 300; ++round)
            ASSERT_EQ(EarlyReleases(8, someLeave), 0) << "round " << round << (someLeave ? ", some leaving" : "");
}

TEST(Rendezvous, AThreadAloneOrAllLeavingDoesNotWait) {
    EXPECT_EQ(EarlyReleases(1, false), 0);
    ctl::Rendezvous empty(2);
    empty.Leave();
    empty.Leave();
    empty.Leave();  // one more than expected changes nothing
    empty.ArriveAndWait();
}

}  // namespace
