// The thread that sends the local history's new records to the plant database, so that no
// record ever waits for the plant: woken after each commit, it sends what the plant lacks
// (oldest first, in batches) through a connection of its own, and tries again later when the
// plant cannot be had. Stopping it interrupts whatever it waits for.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "history/PlantSink.h"

namespace history {

using PlantOpenerFunction = std::function<std::unique_ptr<PlantSink>(const std::string& url, std::string& error)>;

// Sends what the history at localPath lacks in the plant, through store and sink (each opened
// as needed and kept for the next call). sent counts the records taken; collisions are reported
// and passed over. "" or the problem. Stops between batches once stop() is true.
std::string SendUnsent(const std::string& localPath, std::unique_ptr<HistoryStore>& store, const std::string& url,
                       const PlantOpenerFunction& open, std::unique_ptr<PlantSink>& sink, std::mutex& sinkMutex,
                       size_t* sent, const std::function<bool()>& stop);

class PlantSender {
public:
    PlantSender(std::string localPath, std::string url, PlantOpenerFunction open,
                std::function<void(const std::string&)> told);
    // Stops at once: what is in flight is interrupted, what is unsent waits for the next run.
    ~PlantSender();
    PlantSender(const PlantSender&) = delete;
    PlantSender& operator=(const PlantSender&) = delete;

    // There are new records to send.
    void Wake();
    // Waits until everything committed before the call has been sent, a problem stopped the
    // sending, bound has passed or giveUp (asked now and then) says so. The plant's problem ("" when none).
    std::string Drain(std::chrono::milliseconds bound, const std::function<bool()>& giveUp);

private:
    void Run();

    const std::string localPath_, url_;
    const PlantOpenerFunction open_;
    const std::function<void(const std::string&)> told_;

    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t wakes_ = 0, passes_ = 0;  // a pass that started after wake n covers it
    uint64_t coveredWakes_ = 0;
    bool stopping_ = false;
    std::string problem_;

    std::unique_ptr<HistoryStore> store_;  // the sender thread's own connection to the history
    std::mutex sinkMutex_;
    std::unique_ptr<PlantSink> sink_;
    std::thread thread_;  // last: started once everything above is
};

}  // namespace history
