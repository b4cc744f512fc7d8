#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace ctl {

// Where the fleet's threads meet once: each arrives (and waits for the others) or leaves without
// waiting, and the last to come releases every waiting one. A mutex and a condition variable
// rather than std::latch: GCC 12's std::latch waits through libstdc++'s atomic wait, which on
// targets without a futex (mingw-w64) can miss its wake-up and leave a thread waiting for ever.
class Rendezvous {
public:
    explicit Rendezvous(std::size_t expected) : pending_(expected) {}
    Rendezvous(const Rendezvous&) = delete;
    Rendezvous& operator=(const Rendezvous&) = delete;

    // One thread is here and waits until every other has arrived or left.
    void ArriveAndWait() {
        std::unique_lock lock(mutex_);
        CountDown(lock);
        allHere_.wait(lock, [this] { return pending_ == 0; });
    }

    // One thread will not come: the others stop waiting for it.
    void Leave() {
        std::unique_lock lock(mutex_);
        CountDown(lock);
    }

private:
    void CountDown(std::unique_lock<std::mutex>&) {
        if (pending_ > 0 && --pending_ == 0) allHere_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable allHere_;
    std::size_t pending_;
};

}  // namespace ctl
