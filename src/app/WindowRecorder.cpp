#include "app/WindowRecorder.h"

#include "app/DeviceSession.h"

#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include "app/VersionText.h"
#include "history/RecordJson.h"
#include "platform/Text.h"
#include "history/Steps.h"

namespace {
constexpr const char* ProgramName = "kd4410";
std::string Version() { return platform::ToUtf8(VersionText()); }
}  // namespace

WindowRecorder::WindowRecorder(std::string localPath, std::function<std::string()> plantUrl, QObject* parent)
    : QObject(parent),
      recorder_(ProgramName, Version(), localPath),  // the plant: SendToPlant, off the GUI thread
      localPath_(std::move(localPath)),
      plantUrlSource_(std::move(plantUrl)) {}

WindowRecorder::~WindowRecorder() {
    changed = nullptr;  // the window is going
    Flush();
    QThreadPool::globalInstance()->waitForDone();
}

void WindowRecorder::Observe(DeviceSession& session) {
    connect(&session, &DeviceSession::serialNumberRead, this, [this](quint16 serial) { SerialKnown(serial); });
    connect(&session, &DeviceSession::configurationRead, this, &WindowRecorder::ReadDone);
    connect(&session, &DeviceSession::readFailed, this, &WindowRecorder::ReadFailed);
    connect(&session, &DeviceSession::configurationWritten, this, &WindowRecorder::WriteDone);
    connect(&session, &DeviceSession::writeFailed, this, &WindowRecorder::WriteFailed);
    connect(&session, &DeviceSession::zeroCorrected, this, &WindowRecorder::ZeroDone);
    connect(&session, &DeviceSession::zeroFailed, this, &WindowRecorder::ZeroFailed);
}

history::Record WindowRecorder::Started(history::Operation operation) const {
    history::Record r;
    r.operation = operation;
    r.serial = serial_;
    r.usbIndex = 0;
    return r;
}

void WindowRecorder::ReadDone(const device::DeviceConfiguration& read) {
    history::Record r = Started(history::Operation::Read);
    r.asFound = r.asLeft = read;
    lastKnown_ = read;
    lastKnownTime_ = history::CurrentTime().utcMs;
    Keep(std::move(r));
}

void WindowRecorder::ReadFailed(const device::ConfigurationCollector& collector) {
    history::Record r = Started(history::Operation::Read);
    r.result = history::Result::Failed;
    r.failedStep = "the read: " + history::ReadStepName(collector);
    Keep(std::move(r));
}

void WindowRecorder::WriteDone(const device::DeviceConfiguration& written) {
    history::Record r = Started(history::Operation::Write);
    if (lastKnown_) {
        r.asFound = lastKnown_;
        r.asFoundTimeUtcMs = lastKnownTime_;
    }
    r.asLeft = written;
    lastKnown_ = written;
    lastKnownTime_ = history::CurrentTime().utcMs;
    Keep(std::move(r));
}

void WindowRecorder::WriteFailed(device::WriteStage stage) {
    history::Record r = Started(history::Operation::Write);
    if (lastKnown_) {
        r.asFound = lastKnown_;
        r.asFoundTimeUtcMs = lastKnownTime_;
    }
    r.result = history::Result::Failed;
    r.failedStep = "the write: " + history::WriteStepName(stage);
    // What the transmitter holds now is not known.
    lastKnown_.reset();
    Keep(std::move(r));
}

void WindowRecorder::ZeroDone(const device::ZeroReadings& readings, std::optional<float> newOffset) {
    history::Record r = Started(history::Operation::ZeroCorrection);
    r.zeroOffsetBefore = readings.offset;
    r.zeroOffsetAfter = newOffset.value_or(readings.offset);
    r.zeroError = (readings.r1 + readings.r2) / 2;
    r.liveValue = readings.r2;
    if (!newOffset) r.note = "not corrected: the operator answered No";
    Keep(std::move(r));
}

void WindowRecorder::ZeroFailed(const char* step, const std::optional<device::ZeroReadings>& readings) {
    history::Record r = Started(history::Operation::ZeroCorrection);
    r.result = history::Result::Failed;
    r.failedStep = step;
    if (readings) {
        r.zeroOffsetBefore = readings->offset;
        r.zeroError = (readings->r1 + readings->r2) / 2;
        r.liveValue = readings->r2;
    }
    Keep(std::move(r));
}

void WindowRecorder::Keep(history::Record record) {
    recorder_.Stamp(record);  // the time of the operation, not of the write to the file
    waiting_.push_back(std::move(record));
    QTimer::singleShot(0, this, [this] { Flush(); });
}

void WindowRecorder::Flush() {
    if (waiting_.empty()) return;
    std::string error;
    history::HistoryStore* store = recorder_.Store(error);
    if (store != nullptr) error = store->AppendAll(waiting_);
    waiting_.clear();
    localProblem_ = error.empty() ? std::string() : "the record was not kept: " + error;
    Tell();
    if (error.empty()) SendToPlant();
}

void WindowRecorder::SendToPlant() {
    if (!plantUrl_) plantUrl_ = plantUrlSource_ ? plantUrlSource_() : std::string();
    if (plantUrl_->empty()) return;
    if (sending_.exchange(true)) {
        sendAgain_ = true;
        return;
    }
    QPointer<WindowRecorder> self(this);
    const std::string path = localPath_, url = *plantUrl_;
    QThreadPool::globalInstance()->start([self, path, url, this] {
        std::string problem;
        do {
            sendAgain_ = false;
            history::Recorder sender(ProgramName, Version(), path, url);
            problem = sender.Sync().Text();
        } while (sendAgain_);
        sending_ = false;
        QMetaObject::invokeMethod(
            self.data(),
            [self, problem] {
                if (!self) return;
                self->plantProblem_ = problem;
                self->Tell();
            },
            Qt::QueuedConnection);
    });
}

void WindowRecorder::Tell() {
    if (changed) changed();
}
