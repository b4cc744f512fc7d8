// What both front ends call to keep a record: stamps it (time, user, host, program), keeps it in
// the local history, and leaves the plant database to a sender thread of its own, so that no
// record ever waits for the plant. Problems come back as text for the caller to show its way.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "history/HistoryStore.h"
#include "history/PlantSink.h"
#include "history/Record.h"

namespace history {

struct Problems {
    std::string local;  // the record is not in the local history
    std::string plant;  // the plant database has not taken it (yet): it is sent later
    bool none() const { return local.empty() && plant.empty(); }
    std::string Text() const;  // one line of both
};

class PlantSender;

class Recorder {
public:
    using PlantOpener = std::function<std::unique_ptr<PlantSink>(const std::string& url, std::string& error)>;

    // localPath: the history file; plantUrl: "" for none.
    Recorder(std::string program, std::string version, std::string localPath = HistoryStore::DefaultPath(),
             std::string plantUrl = {}, PlantOpener opener = OpenPlantDatabase);
    // Stops the sender at once; what it has not sent stays in the local history for later.
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Each of these stamps the record (uid, time, user, host, program, version), appends it to
    // the local history durably before it returns, and wakes the sender. Safe from several
    // threads at once: records arriving together are committed in one transaction.
    //
    // A whole record: an operation that changed nothing.
    Problems Add(Record& record);
    // The started record of an operation about to change the transmitter; call before the first
    // frame that changes anything. Its phase and result are set here.
    Problems Begin(Record& started);
    // The ended record of started (which Begin kept): ended takes its operation, serial and USB
    // index, refers to it, and carries the outcome (result, failed step, as left, offsets).
    Problems End(const Record& started, Record& ended);
    // Keeps records the caller has stamped already (the window stamps at the operation).
    Problems AddStamped(std::vector<Record>& records);
    // A tag or note edit of target (as read, with its uid): an annotation record with the old
    // and the new texts. target is left as it is.
    Problems Annotate(const Record& target, const std::string& tag, const std::string& note);

    // Sends what the plant database lacks and waits for it; sent counts the records it took.
    Problems Sync(size_t* sent = nullptr);
    // Gives the sender at most bound to deliver what is unsent, then stops it; the rest waits for
    // the next run or history --sync; giveUp, asked now and then, ends the wait at once. The
    // plant's problem, if any, in Problems::plant.
    Problems Drain(std::chrono::milliseconds bound, const std::function<bool()>& giveUp = {});
    // Told from the sender's thread whenever the plant's problem changes ("" once it took all).
    void OnPlantProblem(std::function<void(const std::string&)> told);

    // The local history, opened (and checked) on first use and again after a failure; nothing
    // and why in error.
    HistoryStore* Store(std::string& error);
    void Stamp(Record& record) const;

    const std::string& localPath() const { return localPath_; }
    const std::string& plantUrl() const { return plantUrl_; }

private:
    struct Pending;
    Problems Commit(std::vector<Record*> records);
    void WakeSender();

    std::string program_, version_, localPath_, plantUrl_;
    PlantOpener opener_;
    std::string user_, host_;  // looked up once
    std::mutex storeMutex_;    // the group commit
    std::condition_variable committed_;
    bool committing_ = false;
    std::vector<Pending*> queue_;
    std::unique_ptr<HistoryStore> store_;
    std::unique_ptr<PlantSender> sender_;
    std::mutex toldMutex_;
    std::function<void(const std::string&)> plantProblemTold_;
};

// The login name of this process's user ("" when unknown) and the host's name.
std::string LoginName();
std::string HostName();

}  // namespace history
