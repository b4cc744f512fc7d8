// The window's commissioning records, kept by observing the device session. Before each read,
// write and zero correction the session reads the transmitter's serial number (one exchange of
// its own, ahead of the conversation), so every record names the transmitter it was made with;
// the configuration "as found" is the last one read from (or written to) that same transmitter,
// else unknown. A change keeps a started record before its first changing frame and an ended
// record with the outcome; a read, or an operation that never came to change anything, one whole
// record. Each is kept in the local history from the GUI thread before the operation goes on;
// the recorder's own thread sends them to the plant database, so nothing here waits for it.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "device/Configuration.h"
#include "device/Zero.h"
#include "history/Recorder.h"

class DeviceSession;

class WindowRecorder : public QObject {
public:
    // localPath: the history file; plantUrl gives the plant database's URL ("" for none), asked
    // for when the first record is kept rather than at start.
    WindowRecorder(std::string localPath, std::function<std::string()> plantUrl, QObject* parent = nullptr);
    // Stops the sender at once: what it has not sent stays in the local history for later.
    ~WindowRecorder() override;

    // Keeps the records of what the session does with the transmitter from now on.
    void Observe(DeviceSession& session);

    // The transmitter the next records name: nothing when its serial number could not be read.
    void Named(std::optional<uint16_t> serial) { serial_ = serial; }
    std::optional<uint16_t> serial() const { return serial_; }
    void ReadDone(const device::DeviceConfiguration& read);
    void ReadFailed(const device::ConfigurationCollector& collector);
    void WriteStarting(const device::DeviceConfiguration& toWrite);
    void WriteDone(const device::DeviceConfiguration& written);
    void WriteFailed(device::WriteStage stage);
    void ZeroStarting(const device::ZeroReadings& readings, float newOffset);
    // newOffset: nothing when the operator answered No.
    void ZeroDone(const device::ZeroReadings& readings, std::optional<float> newOffset);
    void ZeroFailed(const char* step, const std::optional<device::ZeroReadings>& readings);

    // A tag or note edit of target (an operation as the history lists it): an annotation record.
    // "" or why it was not kept.
    std::string Annotate(const history::Record& target, const std::string& tag, const std::string& note);

    // "" while every record was kept and sent; otherwise why not (the local history's problem,
    // the plant database's, or both).
    std::string problem() const;
    // Told whenever problem() or the records change.
    std::function<void()> changed;
    // The recorder, made at its first use.
    history::Recorder& recorder();
    // How the plant database is reached; tests put their own here before the first record.
    history::Recorder::PlantOpener plantOpener = history::OpenPlantDatabase;

private:
    struct Known {
        device::DeviceConfiguration configuration;
        int64_t timeUtcMs = 0;
    };

    history::Record Fresh(history::Operation operation) const;
    // Puts the last configuration known of the named transmitter into record's as found.
    void PutAsFound(history::Record& record) const;
    void Keep(history::Record record);                 // a whole record
    void Begin(history::Record started);               // the start of a change
    void End(history::Record ended);                   // its end, or a whole record without a start
    void Kept(const history::Problems& problems);
    void PlantProblem(const std::string& problem);
    void Tell();

    std::string localPath_;
    std::function<std::string()> plantUrlSource_;
    std::string plantUrl_;
    std::unique_ptr<history::Recorder> recorder_;
    std::optional<uint16_t> serial_;
    std::map<uint16_t, Known> known_;         // per serial number: the last configuration read or written
    std::optional<history::Record> started_;  // the change under way, as Begin stamped it
    bool startedKept_ = false;
    std::string localProblem_, plantProblem_;
};
