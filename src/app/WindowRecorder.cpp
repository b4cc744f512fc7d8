/*
 * Turns the device session's signals into history records. Observe connects the signals, and each
 * handler builds a record with Fresh (the operation plus the serial last named). The handler then
 * hands the record to Keep, Begin or End, which pass it to a recorder made at first use. Safely
 * catches whatever the recorder raises and turns it into a local problem, so a failed keep never
 * reaches the session. started_ holds a change between Begin and End, and known_ keeps per serial
 * the last configuration read or written, which PutAsFound copies into later records. Kept and
 * PlantProblem store the problem texts, with the plant URL redacted, and Tell reports each change.
 */
#include "app/WindowRecorder.h"

#include <exception>
#include <utility>
#include <vector>

#include "app/DeviceSession.h"
#include "app/VersionText.h"
#include "history/PlantUrl.h"
#include "history/RecordJson.h"
#include "history/Steps.h"
#include "platform/Text.h"

namespace {

// The name every record is kept under, passed to the recorder together with the version text.
constexpr const char* ProgramName = "kd4410";
// The UTF-16 version text in UTF-8 for the recorder; empty when the executable has no version.
std::string Version() { return platform::ToUtf8(VersionText()); }

// The plant database's URL shows in the window only without its password.
std::string Redacted(std::string text, const std::string& url) {
    // An empty url would match at every position, and an unchanged redaction means the URL holds
    // nothing to hide, so in both cases the text comes back as it was.
    const std::string instead = history::RedactedUrl(url);
    if (url.empty() || instead == url) return text;
    // The search resumes after the inserted replacement, so a replacement that itself contains url
    // is never matched again and the loop ends.
    for (size_t at = text.find(url); at != std::string::npos; at = text.find(url, at + instead.size()))
        text.replace(at, url.size(), instead);
    return text;
}

// Runs keep, which talks to the recorder, inside a conversation or right after it: what it
// raises becomes the local history's problem, and nothing leaves.
template <class Keep>
history::Problems Safely(Keep&& keep) {
    // Problems is {local, plant}: whatever keep raises becomes the local problem, and the plant
    // problem stays empty.
    try {
        return keep();
    } catch (const std::exception& e) {
        return {std::string("the record was not kept: ") + e.what(), {}};
    } catch (...) {
        return {"the record was not kept", {}};
    }
}

}  // namespace

WindowRecorder::WindowRecorder(std::string localPath, std::function<std::string()> plantUrl, QObject* parent)
    : QObject(parent), localPath_(std::move(localPath)), plantUrlSource_(std::move(plantUrl)) {}

WindowRecorder::~WindowRecorder() {
    // Cleared before the recorder goes, so that nothing done during teardown can call back into
    // the window.
    changed = nullptr;  // the window is going
    recorder_.reset();  // its sender stops at once, and tells nothing more
}

void WindowRecorder::Observe(DeviceSession& session) {
    // Direct connections: each record is kept before the session goes on.
    connect(&session, &DeviceSession::transmitterNamed, this, [this](std::optional<quint16> serial) { Named(serial); });
    connect(&session, &DeviceSession::serialNumberRead, this, [this](quint16 serial) { Named(serial); });
    connect(&session, &DeviceSession::configurationRead, this, &WindowRecorder::ReadDone, Qt::DirectConnection);
    connect(&session, &DeviceSession::readFailed, this, &WindowRecorder::ReadFailed, Qt::DirectConnection);
    connect(&session, &DeviceSession::writeStarting, this, &WindowRecorder::WriteStarting, Qt::DirectConnection);
    connect(&session, &DeviceSession::configurationWritten, this, &WindowRecorder::WriteDone, Qt::DirectConnection);
    connect(&session, &DeviceSession::writeFailed, this, &WindowRecorder::WriteFailed, Qt::DirectConnection);
    connect(&session, &DeviceSession::zeroStarting, this, &WindowRecorder::ZeroStarting, Qt::DirectConnection);
    connect(&session, &DeviceSession::zeroCorrected, this, &WindowRecorder::ZeroDone, Qt::DirectConnection);
    connect(&session, &DeviceSession::zeroFailed, this, &WindowRecorder::ZeroFailed, Qt::DirectConnection);
}

history::Recorder& WindowRecorder::recorder() {
    // Made on the first keep rather than in the constructor, so the plant URL source is asked only
    // then.
    if (!recorder_) {
        // Without a source the URL is empty, which the header gives as no plant database.
        plantUrl_ = plantUrlSource_ ? plantUrlSource_() : std::string();
        recorder_ = std::make_unique<history::Recorder>(ProgramName, Version(), localPath_, plantUrl_, plantOpener);
        recorder_->OnPlantProblem([this](const std::string& problem) {
            // From the sender's thread; shown from the event loop (never after this is gone: the
            // sender stops before, and what is still posted goes with this object).
            QMetaObject::invokeMethod(this, [this, problem] { PlantProblem(problem); }, Qt::QueuedConnection);
        });
    }
    return *recorder_;
}

// usbIndex is always 0 here, and serial is whatever Named last set, possibly nothing.
history::Record WindowRecorder::Fresh(history::Operation operation) const {
    history::Record r;
    r.operation = operation;
    r.serial = serial_;
    r.usbIndex = 0;
    return r;
}

void WindowRecorder::PutAsFound(history::Record& record) const {
    if (!record.serial) return;  // an unknown transmitter has no known configuration
    // A serial with no entry leaves as found empty.
    const auto known = known_.find(*record.serial);
    if (known == known_.end()) return;
    record.asFound = known->second.configuration;
    record.asFoundTimeUtcMs = known->second.timeUtcMs;
}

void WindowRecorder::ReadDone(const device::DeviceConfiguration& read) {
    history::Record r = Fresh(history::Operation::Read);
    // A read changes nothing, so as found and as left are the same. The serial's known
    // configuration is replaced with this one, stamped with the current time.
    r.asFound = r.asLeft = read;
    if (r.serial) known_[*r.serial] = {read, history::CurrentTime().utcMs};
    Keep(std::move(r));
}

void WindowRecorder::ReadFailed(const device::ConfigurationCollector& collector) {
    history::Record r = Fresh(history::Operation::Read);
    r.result = history::Result::Failed;
    // The step name comes from how far the collector got, prefixed so the history tells a read
    // failure from a write failure.
    r.failedStep = "the read: " + history::ReadStepName(collector);
    Keep(std::move(r));
}

void WindowRecorder::WriteStarting(const device::DeviceConfiguration& toWrite) {
    history::Record r = Fresh(history::Operation::Write);
    PutAsFound(r);
    r.toWrite = toWrite;
    if (r.asFound) r.toWrite->nominalRange = r.asFound->nominalRange;  // never written: the transmitter's own
    // Begin keeps this start before the session sends its first changing frame.
    Begin(std::move(r));
}

void WindowRecorder::WriteDone(const device::DeviceConfiguration& written) {
    history::Record ended = Fresh(history::Operation::Write);
    ended.result = history::Result::Done;  // written and acknowledged; the window reads nothing back
    // As left is what Begin recorded to be written, nominal range included. When no start is held,
    // it falls back to the configuration the signal carries.
    ended.asLeft = started_ && started_->toWrite ? *started_->toWrite : written;
    if (started_ && started_->serial) {
        // Only with a known as found did toWrite get the transmitter's own nominal range.
        // Otherwise the written configuration is not taken as known, and the entry is dropped.
        if (started_->asFound) known_[*started_->serial] = {*ended.asLeft, history::CurrentTime().utcMs};
        else known_.erase(*started_->serial);
    }
    End(std::move(ended));
}

void WindowRecorder::WriteFailed(device::WriteStage stage) {
    history::Record r = Fresh(history::Operation::Write);
    r.result = history::Result::Failed;
    r.failedStep = "the write: " + history::WriteStepName(stage);
    if (!started_) {
        PutAsFound(r);  // nothing was changed: the transmitter is as it was found
        Keep(std::move(r));
        return;
    }
    // What the transmitter holds now is not known.
    if (started_->serial) known_.erase(*started_->serial);
    // End pairs this failure with the start, or keeps it whole when the start raised.
    End(std::move(r));
}

void WindowRecorder::ZeroStarting(const device::ZeroReadings& readings, float newOffset) {
    history::Record r = Fresh(history::Operation::ZeroCorrection);
    r.zeroOffsetBefore = readings.offset;
    // The zero error is the mean of the two readings: r1 = 10 and r2 = 14 give 12. The live value
    // is the second reading.
    r.zeroError = (readings.r1 + readings.r2) / 2;
    r.liveValue = readings.r2;
    r.zeroOffsetToWrite = newOffset;
    Begin(std::move(r));
}

void WindowRecorder::ZeroDone(const device::ZeroReadings& readings, std::optional<float> newOffset) {
    // With a new offset and a start held, only the outcome is kept, since the start already
    // carries the readings. A No, or a start that raised, keeps one whole record with the
    // readings.
    if (newOffset && started_) {
        history::Record ended = Fresh(history::Operation::ZeroCorrection);
        ended.result = history::Result::Done;
        ended.zeroOffsetAfter = newOffset;
        End(std::move(ended));
        return;
    }
    history::Record r = Fresh(history::Operation::ZeroCorrection);
    r.zeroOffsetBefore = readings.offset;
    // After a No the offset after equals the offset before.
    r.zeroOffsetAfter = newOffset.value_or(readings.offset);
    r.zeroError = (readings.r1 + readings.r2) / 2;
    r.liveValue = readings.r2;
    if (!newOffset) r.note = "not corrected: the operator answered No";
    Keep(std::move(r));
}

void WindowRecorder::ZeroFailed(const char* step, const std::optional<device::ZeroReadings>& readings) {
    history::Record r = Fresh(history::Operation::ZeroCorrection);
    r.result = history::Result::Failed;
    r.failedStep = step;
    // A change under way ends with this failure. Without one, the failure came before anything
    // changed and is kept whole, with the readings when there are any.
    if (started_) {
        End(std::move(r));
        return;
    }
    if (readings) {
        r.zeroOffsetBefore = readings->offset;
        r.zeroError = (readings->r1 + readings->r2) / 2;
        r.liveValue = readings->r2;
    }
    Keep(std::move(r));
}

std::string WindowRecorder::Annotate(const history::Record& target, const std::string& tag, const std::string& note) {
    // Returns only the local problem. A plant problem shows through problem() and changed instead.
    Kept(Safely([&] { return recorder().Annotate(target, tag, note); }));
    return localProblem_;
}

void WindowRecorder::Keep(history::Record record) {
    // The record is captured by reference, so the recorder sees it in place.
    Kept(Safely([&] { return recorder().Add(record); }));
}

void WindowRecorder::Begin(history::Record started) {
    // Cleared first so that a Begin that raises leaves no earlier start behind. End then keeps its
    // record whole.
    started_.reset();
    Kept(Safely([&] {
        const history::Problems problems = recorder().Begin(started);
        // False when the local history could not keep the start. End then keeps start and end
        // together.
        startedKept_ = problems.local.empty();
        // Set only after recorder().Begin has returned, so started_ always holds the record as
        // Begin stamped it.
        started_ = std::move(started);
        return problems;
    }));
}

void WindowRecorder::End(history::Record ended) {
    // Taking the start out means a second End never pairs with the same start.
    std::optional<history::Record> started = std::exchange(started_, std::nullopt);
    Kept(Safely([&] {
        if (!started) return recorder().Add(ended);  // a start that raised: one whole record
        if (startedKept_) return recorder().End(*started, ended);
        // The start (stamped by Begin) could not be kept before the change: it is kept now, with
        // its own time, together with its end.
        ended.phase = history::Phase::Ended;
        ended.refersTo = started->uid;
        recorder().Stamp(ended);
        // Start first, then end, so the history lists them in order.
        std::vector<history::Record> both{std::move(*started), std::move(ended)};
        return recorder().AddStamped(both);
    }));
}

void WindowRecorder::Kept(const history::Problems& problems) {
    // The local problem is replaced on every keep, so a later success clears it. The plant problem
    // is replaced only by another non-empty one.
    localProblem_ = problems.local;
    if (!problems.plant.empty()) plantProblem_ = Redacted(problems.plant, plantUrl_);
    Tell();
}

void WindowRecorder::PlantProblem(const std::string& problem) {
    // Runs on the event loop through the queued call that recorder() set up.
    plantProblem_ = Redacted(problem, plantUrl_);
    Tell();
}

// Both texts joined by Problems::Text; empty while both are empty.
std::string WindowRecorder::problem() const { return history::Problems{localProblem_, plantProblem_}.Text(); }

void WindowRecorder::Tell() {
    // changed may be unset, and the destructor clears it.
    if (changed) changed();
}
