/*
 * Sends the local history's unsent records to the plant in batches of up to Batch, oldest first,
 * and keeps a background thread doing so. SendUnsent reads a batch from the store, opens the plant
 * sink if there is none, sends the batch and marks it sent. PlantSender calls it on its own thread
 * whenever Wake raises wakes_, or every RetryAfter while a failure is outstanding. Drain and Run
 * share wakes_, passes_, coveredWakes_, problem_ and stopping_ under mutex_. The sink is reached
 * only under sinkMutex_, so the destructor can Interrupt a Send from another thread.
 */
#include "history/PlantSender.h"


namespace history {
namespace {

// A batch shorter than this means the store held no more unsent records, so the loop ends without
// another query.
constexpr size_t Batch = 500;
// After a failure the plant is tried again this much later (or at the next record).
constexpr auto RetryAfter = std::chrono::seconds(30);

}  // namespace

// The sink pointer is read or replaced under sinkMutex, but Send runs without the lock, so an
// Interrupt from another thread can reach a Send in flight.
std::string SendUnsent(const std::string& localPath, std::unique_ptr<HistoryStore>& store, const std::string& url,
                       const PlantOpenerFunction& open, std::unique_ptr<PlantSink>& sink, std::mutex& sinkMutex,
                       size_t* sent, const std::function<bool()>& stop) {
    std::string error;
    if (!store) store = HistoryStore::Open(localPath, error);
    if (!store) return "the local history cannot be read: " + error;
    std::string collisions;
    for (;;) {
        if (stop()) return "stopped before the plant database took every record";
        std::vector<Record> batch;
        if (std::string e = store->Unsent(Batch, batch); !e.empty()) return e;
        if (batch.empty()) break;
        PlantSink* plant = nullptr;
        {
            const std::lock_guard lock(sinkMutex);
            plant = sink.get();
        }
        if (plant == nullptr) {
            // The new sink is stored before Send, so a later Interrupt finds it.
            std::unique_ptr<PlantSink> opened = open(url, error);
            if (!opened) return "the plant database client cannot be used (" + error + ")";
            const std::lock_guard lock(sinkMutex);
            sink = std::move(opened);
            plant = sink.get();
            // A stop that came while it was being opened found no sink to interrupt.
            if (stop()) sink->Interrupt();
        }
        const SendOutcome outcome = plant->Send(batch);
        // The batch is not marked sent, so the next pass sends it again; the plant counts records
        // it already holds with the same hash as taken.
        if (!outcome.error.empty()) {
            const std::lock_guard lock(sinkMutex);
            sink.reset();  // connected afresh next time
            return "the plant database has not taken the records yet (" + outcome.error + ")";
        }
        // Collisions are marked sent with the rest and never retried; they are gathered across all
        // batches and reported once at the end.
        for (const std::string& uid : outcome.collisions)
            collisions += (collisions.empty() ? "" : ", ") + uid;
        if (std::string e = store->MarkSent(batch.back().id); !e.empty()) return e;
        // Collisions are not counted: a batch of 500 with 2 collisions adds 498.
        if (sent) *sent += batch.size() - outcome.collisions.size();
        if (batch.size() < Batch) break;
    }
    if (!collisions.empty())
        return "the plant database holds other records under the uids " + collisions +
               "; they were not overwritten (compare them with kd4410ctl history --verify)";
    return {};
}

PlantSender::PlantSender(std::string localPath, std::string url, PlantOpenerFunction open,
                         std::function<void(const std::string&)> told)
    : localPath_(std::move(localPath)),
      url_(std::move(url)),
      open_(std::move(open)),
      told_(std::move(told)),
      thread_([this] { Run(); }) {}

// stopping_ is set before the interrupt, so the stop callback in SendUnsent and the check after
// the pass both see it, and Run returns before join.
PlantSender::~PlantSender() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    {
        const std::lock_guard lock(sinkMutex_);
        if (sink_) sink_->Interrupt();
    }
    thread_.join();
}

void PlantSender::Wake() {
    {
        const std::lock_guard lock(mutex_);
        ++wakes_;
    }
    changed_.notify_all();
}

// The counters are taken at the call. The wait ends when a successful pass that started after this
// call covered wakes_ as it was then, or when any later pass ended with a problem. giveUp is asked
// at least every 50 ms.
std::string PlantSender::Drain(std::chrono::milliseconds bound, const std::function<bool()>& giveUp) {
    std::unique_lock lock(mutex_);
    const uint64_t wanted = wakes_;
    const uint64_t passes = passes_;
    const auto until = std::chrono::steady_clock::now() + bound;
    const auto done = [&] { return coveredWakes_ >= wanted || (passes_ > passes && !problem_.empty()); };
    while (!done() && std::chrono::steady_clock::now() < until && !(giveUp && giveUp()))
        changed_.wait_until(lock, std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(50)), done);
    // Only a timeout or giveUp with no problem gets this message. Otherwise problem_ is returned,
    // which is "" after a success.
    if (coveredWakes_ < wanted && problem_.empty()) return "the plant database has not taken every record yet";
    return problem_;
}

void PlantSender::Run() {
    std::unique_lock lock(mutex_);
    // If a pass fails after wakes_ reaches 3, attempted stays 3 and the predicate stays false. The
    // wait then times out after RetryAfter, coveredWakes_ 0 is still below 3, and the pass runs
    // again.
    uint64_t attempted = 0;  // the wakes the last pass started after
    for (;;) {
        // A new record wakes it at once; after a failure it tries again only now and then.
        const bool woken = changed_.wait_for(lock, RetryAfter, [&] { return stopping_ || wakes_ > attempted; });
        if (stopping_) return;
        if (!woken && coveredWakes_ >= wakes_) continue;
        // wakes_ is taken before the pass starts. A later wake may belong to a record committed
        // after the store was read, so this pass does not claim to cover it.
        const uint64_t covering = wakes_;
        attempted = covering;
        lock.unlock();
        const std::string problem = SendUnsent(localPath_, store_, url_, open_, sink_, sinkMutex_, nullptr, [this] {
            const std::lock_guard stopLock(mutex_);
            return stopping_;
        });
        lock.lock();
        if (stopping_) return;
        ++passes_;
        // coveredWakes_ rises only on success and never falls, so Drain never sees a covered wake
        // become uncovered.
        if (problem.empty()) coveredWakes_ = std::max(coveredWakes_, covering);
        const bool news = problem != problem_;
        problem_ = problem;
        changed_.notify_all();
        // told_ runs only when the problem changes, including back to "". It runs with mutex_
        // released, so the callback can call Wake without deadlocking.
        if (news && told_) {
            lock.unlock();
            told_(problem);
            lock.lock();
        }
    }
}

}  // namespace history
