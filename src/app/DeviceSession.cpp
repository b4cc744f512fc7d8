/*
 * Owns the application's one transmitter and wraps its operations, turning each outcome into Qt
 * signals for the interface. It keeps the trend history of samples and events, notes when polling
 * stops, and tracks when the link was lost. While the link is lost, a timer retries the connection
 * every few seconds if the setting allows it. The transmitter is made on the first Connect, and
 * every other operation throws until that call.
 */
#include "app/DeviceSession.h"

#include <QTimer>
#include <chrono>

#include "files/Settings.h"

namespace {

constexpr int ResumeEveryMs = 3000;

// Hands each part of a read to two observers: the caller's and a collector for the records.
class ReadIntoBoth final : public device::ReadObserver {
public:
    // The comma operator runs the first observer before the second on every forwarded call.
    ReadIntoBoth(device::ReadObserver& first, device::ReadObserver& second) : a_(first), b_(second) {}
    void BlocksRead(const device::EepromImage& image) override { a_.BlocksRead(image), b_.BlocksRead(image); }
    void LowerRead(size_t i, float value) override { a_.LowerRead(i, value), b_.LowerRead(i, value); }
    void HigherRead(size_t i, float value) override { a_.HigherRead(i, value), b_.HigherRead(i, value); }
    void ModeRead(size_t i, uint8_t mode) override { a_.ModeRead(i, mode), b_.ModeRead(i, mode); }

private:
    device::ReadObserver& a_;
    device::ReadObserver& b_;
};

}  // namespace

DeviceSession::DeviceSession(QObject* parent) : QObject(parent), resumeTimer(new QTimer(this)) {
    resumeTimer->setObjectName(QStringLiteral("resumeTimer"));
    resumeTimer->setInterval(ResumeEveryMs);
    // Exceptions are swallowed here because a throw from a Qt slot would leave the event loop.
    connect(resumeTimer, &QTimer::timeout, this, [this] {
        try {
            TryResume();
        } catch (...) {
            // nothing of an attempt may leave the event loop; it is tried again
        }
    });
}

DeviceSession::~DeviceSession() = default;

// An injected clock replaces wall-clock milliseconds, so tests can fix the timestamps on samples
// and events.
int64_t DeviceSession::Now() const {
    return clock ? clock()
                 : std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
}

device::Transmitter& DeviceSession::transmitter() {
    // Before Connect has created a transmitter, every operation fails as if the device gave no
    // reply.
    if (!transmitter_) throw device::DeviceError(device::ErrNoReply);
    return *transmitter_;
}

device::Connection DeviceSession::Connect() {
    if (!transmitter_)
        transmitter_ = createTransmitter ? createTransmitter() : std::make_unique<device::Transmitter>();
    return transmitter_->Connect(0);
}

void DeviceSession::Reopen() {
    if (transmitter_) transmitter_->Reopen(0);
}

uint16_t DeviceSession::ReadSerialNumber() {
    const uint16_t serial = transmitter().ReadSerialNumber(0);
    Q_EMIT serialNumberRead(serial);
    return serial;
}

// Unlike ReadSerialNumber this never throws, even without a transmitter; listeners get an empty
// serial instead.
std::optional<uint16_t> DeviceSession::NameTransmitter() {
    std::optional<uint16_t> serial;
    try {
        serial = transmitter().ReadSerialNumber(0);
    } catch (...) {
        // unknown: the operation goes on as ever
    }
    Q_EMIT transmitterNamed(serial);
    return serial;
}

void DeviceSession::ReadConfiguration(device::EepromImage& image, device::ReadObserver& observer) {
    device::ConfigurationCollector collected;
    try {
        ReadIntoBoth into(observer, collected);
        transmitter().ReadConfiguration(0, image, into);
    } catch (...) {
        // Listeners get whatever records arrived before the failure, and the caller still sees the
        // exception.
        Q_EMIT readFailed(collected);
        throw;
    }
    Q_EMIT configurationRead(collected.configuration);
}

// The transmitter moves stage forward through the pointer, so writeFailed reports how far the
// write got. The specific gravity is asked for inside the transmitter's write, so writeStarting
// carries the value that is actually written.
void DeviceSession::WriteConfiguration(float nominalRange, const std::function<float()>& specificGravity,
                                       const std::array<device::OutputRecord, device::OutputCount>& outputs,
                                       device::EepromImage& image) {
    device::WriteStage stage = device::WriteStage::Opening;
    device::DeviceConfiguration written;
    written.nominalRange = nominalRange;
    written.outputs = outputs;
    try {
        const auto gravityThenStart = [&] {
            written.specificGravity = specificGravity();
            Q_EMIT writeStarting(written);  // the first EEPROM write follows at once
            return written.specificGravity;
        };
        transmitter().WriteConfiguration(0, gravityThenStart, outputs, image, &stage);
    } catch (...) {
        Q_EMIT writeFailed(stage);
        throw;
    }
    Mark(trend::TrendEventKind::ConfigurationWritten);
    Q_EMIT configurationWritten(written);
}

device::ZeroReadings DeviceSession::MeasureZero() { return transmitter().MeasureZero(0); }

float DeviceSession::ApplyZero(const device::ZeroReadings& readings) {
    // Raises before any frame, as the transmitter's ApplyZero would, when there is no usable offset.
    Q_EMIT zeroStarting(readings, device::CorrectedOffset(readings));
    const float offset = transmitter().ApplyZero(readings);
    Mark(trend::TrendEventKind::ZeroCorrection);
    Q_EMIT zeroCorrected(readings, offset);
    return offset;
}

void DeviceSession::DeclineZero(const device::ZeroReadings& readings) {
    transmitter().DeclineZero();
    Q_EMIT zeroCorrected(readings, std::nullopt);
}

void DeviceSession::ZeroFailed(const char* step, const std::optional<device::ZeroReadings>& measured) {
    Q_EMIT zeroFailed(step, measured);
}

device::PollResult DeviceSession::Poll() {
    const device::PollResult result = transmitter().Poll();
    // A lost link is recorded here, so callers of Poll need not report it.
    if (result.linkLost) PollStopped(trend::TrendEventKind::LinkLost);
    return result;
}

void DeviceSession::AddSample(float value, uint8_t lamps, const std::array<float, device::OutputCount>& lower,
                              const std::array<float, device::OutputCount>& higher) {
    const int64_t now = Now();
    lower_ = lower;
    higher_ = higher;
    trendHistory_.thresholds.Note(now, {lower, higher});
    trendHistory_.Append({now, value, lamps});
    // The first sample after a loss ends it: the retry timer stops and the regained signal fires
    // once.
    if (lostSince_) {
        lostSince_.reset();
        resumeTimer->stop();
        Q_EMIT linkRegained();
    }
    Q_EMIT sampleAdded();
}

void DeviceSession::PollStopped(trend::TrendEventKind why) {
    const bool lost = why == trend::TrendEventKind::LinkLost;
    if (lost && !lostSince_) {
        // The loss is dated from the last good sample rather than the moment it is noticed, or
        // from now when there is none; only the first loss before a sample sets it.
        lostSince_ = trendHistory_.empty() ? Now() : trendHistory_.Newest().timeMs;
        Q_EMIT linkLost(*lostSince_);
        if (resumeByItself()) resumeTimer->start();
    }
    // Stopping twice would add a second break to the same line.
    if (trendHistory_.empty() || trendHistory_.stopped()) return;  // no line to break
    trendHistory_.Stop({Now(), why});
    Q_EMIT pollStopped(why);
}

void DeviceSession::SetPolling(bool on) {
    if (on == polling_) return;
    polling_ = on;
    Q_EMIT pollingChanged(on);
}

void DeviceSession::Mark(trend::TrendEventKind kind) {
    if (trendHistory_.empty()) return;  // nothing to mark it against
    trendHistory_.AddEvent({Now(), kind});
}

void DeviceSession::SetDisplay(const files::DisplayScale& scale) {
    // Only a change of unit is marked in the trend; every change still signals the display.
    const bool unitChanged = scale.unit != display_.unit;
    display_ = scale;
    if (unitChanged) Mark(trend::TrendEventKind::DisplayChanged);
    Q_EMIT displayChanged();
}

// Read from the settings on each call, so a change made elsewhere takes effect at the next timer
// tick.
bool DeviceSession::resumeByItself() const { return files::LoadTrendResume(); }

void DeviceSession::SetResumeByItself(bool on) {
    files::SaveTrendResume(on);
    // Resuming is only needed while the link is lost and polling is off.
    if (on && lostSince_ && !polling_) resumeTimer->start();
    if (!on) resumeTimer->stop();
}

void DeviceSession::TryResume() {
    // Nothing left to resume, so the timer stops instead of ticking on.
    if (!lostSince_ || polling_ || !resumeByItself()) {
        resumeTimer->stop();
        return;
    }
    // Never between the exchanges of a request or a poll.
    if (!transmitter_ || (linkFree && !linkFree())) return;
    bool answered = false;
    try {
        answered = transmitter_->Connect(0).answered;
    } catch (...) {
        answered = false;  // the library is missing: tried again later
    }
    // lostSince_ stays set after an answer; only the next sample in AddSample clears it.
    if (!answered) return;
    resumeTimer->stop();
    Q_EMIT resumed();
}
