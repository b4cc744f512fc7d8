// The window and the plant database: records go there from the recorder's own thread, so the
// window never waits for it, goes at once while it hangs, and shows its problem on the
// history's indicator without its URL.
#include <QCoreApplication>
#include <QLabel>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "app/WindowRecorder.h"
#include "support/WindowHistoryFixture.h"

namespace {

using namespace testsupport;
using namespace std::chrono_literals;

// What a plant database stand-in went through, seen from the test's thread.
struct PlantState {
    std::mutex mutex;
    std::condition_variable changed;
    std::string refusal;  // Send answers this at once; "" : it hangs as a server that never answers
    bool sending = false, interrupted = false;
};

class HangingPlant final : public history::PlantSink {
public:
    explicit HangingPlant(std::shared_ptr<PlantState> state) : state_(std::move(state)) {}
    history::SendOutcome Send(const std::vector<history::Record>&) override {
        std::unique_lock lock(state_->mutex);
        if (!state_->refusal.empty()) return {state_->refusal, {}};
        state_->sending = true;
        state_->changed.notify_all();
        // Until interrupted; the bound only keeps a broken recorder from hanging the tests.
        state_->changed.wait_for(lock, 60s, [this] { return state_->interrupted; });
        return {"interrupted", {}};
    }
    std::string Scan(const history::Filter&, const std::function<bool(history::Record&)>&) override { return "none"; }
    std::string Fetch(const std::vector<std::string>&, std::vector<history::Record>&) override { return "none"; }
    void Interrupt() override {
        std::lock_guard lock(state_->mutex);
        state_->interrupted = true;
        state_->changed.notify_all();
    }

private:
    std::shared_ptr<PlantState> state_;
};

class WindowPlant : public WindowHistoryFixture {
protected:
    // A window whose settings name the plant database at url, reached through plant (the real
    // client when null), connected and its configuration read.
    void StartWithPlant(const std::string& url, std::shared_ptr<PlantState> plant) {
        NamePlantDatabase(url);
        MakeWindow();
        if (plant)
            window().windowRecorder->plantOpener = [plant](const std::string&, std::string&) {
                return std::make_unique<HangingPlant>(plant);
            };
        BindWindow();
        window().isPressure = true;
        StartUp();
        dialogs().boxes.clear();
    }
    // The recorder's thread tells the window through its event loop.
    void ProcessEventsUntil(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (!done() && std::chrono::steady_clock::now() < until) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(5ms);
        }
    }
};

TEST_F(WindowPlant, TheWindowGoesAtOnceWhileThePlantDatabaseNeverAnswers) {
    auto plant = std::make_shared<PlantState>();
    StartWithPlant("postgresql://bench@plant.example/history", plant);
    {
        std::unique_lock lock(plant->mutex);
        ASSERT_TRUE(plant->changed.wait_for(lock, 20s, [&] { return plant->sending; })) << "nothing was sent";
    }
    const auto start = std::chrono::steady_clock::now();
    DestroyWindow();
    const auto took = std::chrono::steady_clock::now() - start;
    {
        std::lock_guard lock(plant->mutex);
        EXPECT_TRUE(plant->interrupted) << "the send in flight is given up, not waited for";
    }
    EXPECT_LT(took, 500ms);
    EXPECT_EQ(RawRecords().size(), 2u) << "both windows' start-up reads stay in the local history";
}

TEST_F(WindowPlant, ThePlantDatabasesProblemShowsOnTheIndicatorWithoutItsUrl) {
    const std::string url = "postgresql://bench:secret@plant.example/history";
    auto plant = std::make_shared<PlantState>();
    plant->refusal = "could not connect to " + url;
    StartWithPlant(url, plant);
    ProcessEventsUntil([this] { return !window().historyIndicator->isHidden(); });
    ASSERT_FALSE(window().historyIndicator->isHidden());
    const QString why = window().historyIndicator->toolTip();
    EXPECT_NE(why.indexOf(QStringLiteral("plant database")), -1) << why.toStdString();
    EXPECT_EQ(why.indexOf(QStringLiteral("secret")), -1) << why.toStdString();
    EXPECT_TRUE(dialogs().boxes.empty());
}

// A plant database that cannot be had: the window's records stay local, the write goes on as
// ever, and the indicator says so once the recorder's thread has given up.
TEST_F(WindowPlant, APlantDatabaseThatCannotBeReachedShowsOnTheIndicatorOnly) {
    StartWithPlant("postgresql://nobody@127.0.0.1:1/none", nullptr);
    PrepareWrite();
    window().CmKonfigurace();
    ASSERT_EQ(dialogs().boxes.size(), 1u);
    EXPECT_EQ(dialogs().boxes[0].text, QStringLiteral("Configuration successfully written"));
    ProcessEventsUntil([this] { return !window().historyIndicator->isHidden(); });
    EXPECT_FALSE(window().historyIndicator->isHidden());
    EXPECT_NE(window().historyIndicator->toolTip().indexOf(QStringLiteral("plant database")), -1)
        << window().historyIndicator->toolTip().toStdString();
    EXPECT_EQ(Records().size(), 3u);  // both windows' start-up reads and the write, kept locally
}

}  // namespace
