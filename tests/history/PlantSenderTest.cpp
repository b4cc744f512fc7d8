// The sender between the local history and the plant database, against a plant that takes
// records, one that never answers until it is interrupted, and one that holds another record
// under a uid: no record waits for the plant, each is taken once, a collision is reported.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "history/HistoryStore.h"
#include "history/Recorder.h"
#include "support/TempFolder.h"

namespace history {
namespace {

using testsupport::TempFolder;
using Clock = std::chrono::steady_clock;

// What a plant database holds, shared by every connection the recorder makes to it.
struct Plant {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, std::string> hashes;  // uid -> hash
    size_t sends = 0;
    bool silent = false;  // accepts and never answers
    size_t interrupts = 0;
};

class FakeSink final : public PlantSink {
public:
    explicit FakeSink(Plant& plant) : plant_(plant) {}
    SendOutcome Send(const std::vector<Record>& records) override {
        std::unique_lock lock(plant_.mutex);
        ++plant_.sends;
        plant_.changed.notify_all();
        if (plant_.silent) {
            plant_.changed.wait(lock, [this] { return interrupted_; });
            return {"interrupted", {}};
        }
        SendOutcome outcome;
        for (const Record& r : records) {
            const auto [at, added] = plant_.hashes.emplace(r.uid, r.hash);
            if (!added && at->second != r.hash) outcome.collisions.push_back(r.uid);
        }
        return outcome;
    }
    std::string Scan(const Filter&, const std::function<bool(Record&)>&) override { return {}; }
    std::string Fetch(const std::vector<std::string>&, std::vector<Record>&) override { return {}; }
    void Interrupt() override {
        const std::lock_guard lock(plant_.mutex);
        interrupted_ = true;
        ++plant_.interrupts;
        plant_.changed.notify_all();
    }

private:
    Plant& plant_;
    bool interrupted_ = false;
};

Recorder::PlantOpener OpenerOf(Plant& plant) {
    return [&plant](const std::string&, std::string&) { return std::make_unique<FakeSink>(plant); };
}

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

TEST(PlantSender, EveryRecordIsTakenOnceWhateverSendsIt) {
    TempFolder folder;
    Plant plant;
    const std::string path = folder / "history.sqlite";
    {
        Recorder recorder("test", "1", path, "postgresql://plant/db", OpenerOf(plant));
        for (int i = 0; i < 5; ++i) {
            Record r;
            ASSERT_TRUE(recorder.Add(r).local.empty());
        }
        EXPECT_EQ(recorder.Drain(std::chrono::seconds(30)).plant, "");
    }
    EXPECT_EQ(plant.hashes.size(), 5u);
    // A later run, and a sync, send only what is new.
    Recorder again("test", "1", path, "postgresql://plant/db", OpenerOf(plant));
    size_t sent = 99;
    EXPECT_TRUE(again.Sync(&sent).none());
    EXPECT_EQ(sent, 0u);
    Record r;
    ASSERT_TRUE(again.Add(r).local.empty());
    EXPECT_EQ(again.Drain(std::chrono::seconds(30)).plant, "");
    EXPECT_EQ(plant.hashes.size(), 6u);
}

TEST(PlantSender, ASilentPlantHoldsUpNoRecordAndIsInterruptedAtTheEnd) {
    TempFolder folder;
    Plant plant;
    plant.silent = true;
    const std::string path = folder / "history.sqlite";
    const auto start = Clock::now();
    {
        Recorder recorder("test", "1", path, "postgresql://plant/db", OpenerOf(plant));
        for (int i = 0; i < 16; ++i) {
            Record r;
            ASSERT_TRUE(recorder.Add(r).local.empty());
        }
        {
            std::unique_lock lock(plant.mutex);  // the sender is stuck in the plant now
            ASSERT_TRUE(plant.changed.wait_for(lock, std::chrono::seconds(30), [&] { return plant.sends > 0; }));
        }
        EXPECT_NE(recorder.Drain(std::chrono::milliseconds(50)).plant, "");
    }
    EXPECT_LT(SecondsSince(start), 5.0);  // nothing waited for the plant beyond the drain
    EXPECT_EQ(plant.interrupts, 1u);
    std::string error;
    auto store = HistoryStore::Open(path, error);
    std::vector<Record> records;
    ASSERT_EQ(store->Query({}, records), "");
    EXPECT_EQ(records.size(), 16u);
    std::vector<Record> unsent;
    ASSERT_EQ(store->Unsent(100, unsent), "");
    EXPECT_EQ(unsent.size(), 16u);  // for the next run
}

TEST(PlantSender, ACollidingUidIsReportedAndNeverOverwritten) {
    TempFolder folder;
    Plant plant;
    const std::string path = folder / "history.sqlite";
    Recorder recorder("test", "1", path, "postgresql://plant/db", OpenerOf(plant));
    Record r;
    ASSERT_TRUE(recorder.Add(r).local.empty());
    ASSERT_EQ(recorder.Drain(std::chrono::seconds(30)).plant, "");
    // Another bench's record under the same uid.
    Recorder other("test", "1", folder / "other.sqlite", "postgresql://plant/db", OpenerOf(plant));
    std::vector<Record> copies(1);
    copies[0].uid = r.uid;
    copies[0].note = "other content";
    ASSERT_TRUE(other.AddStamped(copies).local.empty());
    const std::string problem = other.Drain(std::chrono::seconds(30)).plant;
    EXPECT_NE(problem.find(r.uid), std::string::npos) << problem;
    EXPECT_NE(problem.find("not overwritten"), std::string::npos) << problem;
    EXPECT_EQ(plant.hashes.at(r.uid), r.hash);
}

}  // namespace
}  // namespace history
