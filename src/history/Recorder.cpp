/*
 * Stamps records and keeps them in the local history. Add, Begin, End, AddStamped and Annotate set
 * a record's identity and phase, then all pass it to Commit. Commit appends to the local history
 * by group commit under storeMutex_. Only after a successful append does WakeSender start or nudge
 * the plant sender, whose problem reports reach the handler given to OnPlantProblem. Drain waits a
 * bounded time on that sender and then stops it, while Sync sends on the calling thread over
 * connections of its own.
 */
#include "history/Recorder.h"

#include <algorithm>
#include <cstdlib>
#include <random>

#include "history/PlantSender.h"
#include "history/RecordJson.h"
#include "platform/Console.h"

namespace history {
namespace {

std::string RandomHex() {
    std::random_device device;
    // The first draw goes into the high 32 bits, and the value prints as 16 zero-padded lowercase
    // hex digits.
    const uint64_t value = (uint64_t(device()) << 32) ^ device();
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

// Records one caller hands to the group commit, and what became of them.
struct Recorder::Pending {
    std::vector<Record*> records;
    // The committing thread sets error and done under storeMutex_, with the same error for every
    // Pending in its batch.
    std::string error;
    bool done = false;
};

std::string Problems::Text() const {
    std::string text = local;
    // The two are joined by "; " only when both are present; a plant problem alone comes back as
    // it is.
    if (!plant.empty()) text += (text.empty() ? "" : "; ") + plant;
    return text;
}

std::string LoginName() { return platform::LoginName(); }

std::string HostName() { return platform::HostName(); }

Recorder::Recorder(std::string program, std::string version, std::string localPath, std::string plantUrl,
                   PlantOpener opener)
    : program_(std::move(program)),
      version_(std::move(version)),
      localPath_(std::move(localPath)),
      plantUrl_(std::move(plantUrl)),
      opener_(std::move(opener)),
      user_(LoginName()),
      host_(HostName()) {}

// The sender's callback reads toldMutex_ and plantProblemTold_, which are declared after sender_
// and so would otherwise be destroyed before it.
Recorder::~Recorder() {
    sender_.reset();  // first: its thread may still tell of a problem
}

HistoryStore* Recorder::Store(std::string& error) {
    // Opened lazily; after a failed open store_ stays empty, so the next call tries again.
    if (!store_) store_ = HistoryStore::Open(localPath_, error, HistoryStore::Access::Write);
    return store_.get();
}

void Recorder::Stamp(Record& record) const {
    const Now now = CurrentTime();
    record.timeUtcMs = now.utcMs;
    record.utcOffsetMinutes = now.offsetMinutes;
    record.user = user_;
    record.host = host_;
    record.program = program_;
    record.version = version_;
    record.uid = record.host + "-" + std::to_string(now.utcMs) + "-" + std::to_string(platform::ProcessId()) + "-" + RandomHex();
}

Problems Recorder::Add(Record& record) {
    Stamp(record);
    record.phase = Phase::Whole;
    return Commit({&record});
}

Problems Recorder::Begin(Record& started) {
    Stamp(started);
    started.phase = Phase::Started;
    started.result = Result::Started;
    return Commit({&started});
}

Problems Recorder::End(const Record& started, Record& ended) {
    Stamp(ended);
    // Never before its start, even when the clock was set back in between: read newest first,
    // an end comes before its start.
    ended.timeUtcMs = std::max(ended.timeUtcMs, started.timeUtcMs);
    ended.phase = Phase::Ended;
    ended.refersTo = started.uid;
    // These overwrite whatever the caller set in ended, so an end always names its start's
    // transmitter.
    ended.operation = started.operation;
    ended.serial = started.serial;
    ended.usbIndex = started.usbIndex;
    return Commit({&ended});
}

// There is no Stamp and no phase here: the records keep the uid, time and phase the caller gave
// them.
Problems Recorder::AddStamped(std::vector<Record>& records) {
    std::vector<Record*> pointers;
    for (Record& r : records) pointers.push_back(&r);
    return Commit(std::move(pointers));
}

Problems Recorder::Annotate(const Record& target, const std::string& tag, const std::string& note) {
    Record annotation;
    Stamp(annotation);
    annotation.phase = Phase::Annotation;
    annotation.refersTo = target.uid;
    annotation.operation = target.operation;
    annotation.serial = target.serial;
    annotation.usbIndex = target.usbIndex;
    annotation.oldTag = target.tag;
    annotation.oldNote = target.note;
    annotation.tag = tag;
    annotation.note = note;
    return Commit({&annotation});
}

Problems Recorder::Commit(std::vector<Record*> records) {
    Problems problems;
    // When this build keeps no history, nothing is stored, no problem is reported and the sender
    // is not woken.
    if (!HistoryStore::KeptByThisBuild()) return problems;
    // mine lives on this stack, and this call does not return before some committer has set its
    // done.
    Pending mine{std::move(records), {}, false};
    std::unique_lock lock(storeMutex_);
    queue_.push_back(&mine);
    // Group commit: whoever finds no commit running takes every record waiting and commits them
    // in one transaction (one sync of the disk); the others wait for it.
    while (!mine.done) {
        if (committing_) {
            committed_.wait(lock);
            continue;
        }
        // While committing_ is set, this thread is the only one that touches store_, so Store and
        // AppendAll can run without the lock.
        committing_ = true;
        std::vector<Pending*> batch;
        batch.swap(queue_);
        lock.unlock();
        // The batch is copied into one vector for the store, and the results are moved back into
        // the callers' records only on success.
        std::vector<Record> all;
        for (const Pending* p : batch)
            for (const Record* r : p->records) all.push_back(*r);
        std::string error;
        HistoryStore* store = Store(error);
        if (store == nullptr) {
            error = "the record was not kept: " + error;
        } else if (std::string e = store->AppendAll(all); !e.empty()) {
            error = "the record was not kept in " + store->path() + ": " + e;
            store_.reset();  // opened afresh next time: the disk may have room again
        } else {
            size_t at = 0;
            for (Pending* p : batch)
                for (Record* r : p->records) *r = std::move(all[at++]);
        }
        lock.lock();
        for (Pending* p : batch) {
            p->error = error;
            p->done = true;
        }
        committing_ = false;
        // Wakes the waiters of this batch and those queued meanwhile; one of the latter leads the
        // next batch.
        committed_.notify_all();
    }
    lock.unlock();
    problems.local = mine.error;
    // The sender is woken only once the records are in the local history.
    if (problems.local.empty()) WakeSender();
    return problems;
}

void Recorder::WakeSender() {
    if (plantUrl_.empty()) return;
    std::unique_lock lock(storeMutex_);
    if (!sender_)
        sender_ = std::make_unique<PlantSender>(localPath_, plantUrl_, opener_, [this](const std::string& problem) {
            // The handler is copied under toldMutex_ and called outside it, so OnPlantProblem can
            // replace it meanwhile.
            std::function<void(const std::string&)> told;
            {
                const std::lock_guard toldLock(toldMutex_);
                told = plantProblemTold_;
            }
            if (told) told(problem);
        });
    PlantSender* sender = sender_.get();
    lock.unlock();
    sender->Wake();
}

void Recorder::OnPlantProblem(std::function<void(const std::string&)> told) {
    const std::lock_guard lock(toldMutex_);
    plantProblemTold_ = std::move(told);
}

Problems Recorder::Drain(std::chrono::milliseconds bound, const std::function<bool()>& giveUp) {
    Problems problems;
    std::unique_lock lock(storeMutex_);
    // Without a sender nothing was woken this run, so there is nothing to wait for.
    if (!sender_) return problems;
    PlantSender* sender = sender_.get();
    // The lock is released during the wait so that other threads can still commit.
    lock.unlock();
    problems.plant = sender->Drain(bound, giveUp);
    lock.lock();
    sender_.reset();  // stops it at once
    return problems;
}

Problems Recorder::Sync(size_t* sent) {
    Problems problems;
    if (sent) *sent = 0;
    if (plantUrl_.empty()) return problems;
    std::unique_ptr<PlantSink> sink;
    std::mutex sinkMutex;
    std::unique_ptr<HistoryStore> store;  // a connection of its own: Store() belongs to the commits
    // giveUp always answers false, so Sync waits until SendUnsent returns.
    problems.plant = SendUnsent(localPath_, store, plantUrl_, opener_, sink, sinkMutex, sent, [] { return false; });
    return problems;
}

}  // namespace history
