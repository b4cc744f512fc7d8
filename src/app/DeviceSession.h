// DeviceSession: the window's one session with its transmitter. It owns the Transmitter, the
// state of the link (answering, or lost since when), the poll's samples (the trend history),
// the display scale and the rule that resumes a lost poll by itself. It says what happens
// through signals; the main window, the trend, its recording and the records observe them and
// never reach into one another.
#pragma once

#include <QObject>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "device/Transmitter.h"
#include "files/TrendCsv.h"
#include "trend/TrendHistory.h"

class QTimer;

class DeviceSession : public QObject {
    Q_OBJECT

public:
    explicit DeviceSession(QObject* parent = nullptr);
    ~DeviceSession() override;

    // How the transmitter is made at the first connection (tests bind it to an in-process one).
    std::function<std::unique_ptr<device::Transmitter>()> createTransmitter;
    // Milliseconds since the Unix epoch for the samples and marks (tests put their own clock here).
    std::function<int64_t()> clock;
    // Whether the link is free: no request and no poll between its exchanges. The resume waits
    // for it.
    std::function<bool()> linkFree;

    int64_t Now() const;
    bool HasTransmitter() const { return transmitter_ != nullptr; }
    // The transmitter; raises a silent-device DeviceError before the first connection.
    device::Transmitter& transmitter();

    // --- the conversations, by name; each raises as the Transmitter's do
    // Makes the transmitter at the first call; a missing library raises.
    device::Connection Connect();
    // Opens the pipes afresh (nothing before the first connection).
    void Reopen();
    uint16_t ReadSerialNumber();
    // The serial number for the records of the operation about to start (a read, a write or a
    // zero correction): an exchange of its own, as Device Info sends it, ahead of the operation's
    // conversation. Nothing raises: a transmitter that does not answer is named as unknown.
    std::optional<uint16_t> NameTransmitter();
    void ReadConfiguration(device::EepromImage& image, device::ReadObserver& observer);
    void WriteConfiguration(float nominalRange, const std::function<float()>& specificGravity,
                            const std::array<device::OutputRecord, device::OutputCount>& outputs,
                            device::EepromImage& image);
    device::ZeroReadings MeasureZero();
    float ApplyZero(const device::ZeroReadings& readings);
    void DeclineZero(const device::ZeroReadings& readings);
    // A zero correction that failed at step (a history::Zero...Step), with what was measured.
    void ZeroFailed(const char* step, const std::optional<device::ZeroReadings>& measured);
    // One poll; a lost link is noted (PollStopped) before it returns.
    device::PollResult Poll();

    // --- the samples
    // A poll's reading (Pa), the lamps as they show (bit i for output i) and the thresholds.
    void AddSample(float value, uint8_t lamps, const std::array<float, device::OutputCount>& lower,
                   const std::array<float, device::OutputCount>& higher);
    // The poll stopped (the link lost, or "Actual value" unticked): the trend breaks its line.
    void PollStopped(trend::TrendEventKind why);
    // The operator's "Actual value": on while the poll runs.
    void SetPolling(bool on);
    bool polling() const { return polling_; }
    // The thresholds the newest sample was taken with, Pa.
    const std::array<float, device::OutputCount>& lower() const { return lower_; }
    const std::array<float, device::OutputCount>& higher() const { return higher_; }
    const trend::TrendHistory& trendHistory() const { return trendHistory_; }
    trend::TrendHistory& trendHistory() { return trendHistory_; }
    // The time of the last sample before the link was lost; nothing while it answers.
    std::optional<int64_t> lostSince() const { return lostSince_; }

    // --- the display
    void SetDisplay(const files::DisplayScale& scale);
    const files::DisplayScale& display() const { return display_; }

    // --- resuming a lost poll by itself (the choice is kept in the settings)
    bool resumeByItself() const;
    void SetResumeByItself(bool on);
    // One attempt to bring a lost link back (the timer runs it every few seconds).
    void TryResume();
    QTimer* resumeTimer = nullptr;

Q_SIGNALS:
    void sampleAdded();
    void pollStopped(trend::TrendEventKind why);
    void linkLost(qint64 sinceMs);
    void linkRegained();
    // The transmitter answered a resume: the poll should go on.
    void resumed();
    void serialNumberRead(quint16 serial);
    // Before each read, write and zero correction: the transmitter it is about to talk to
    // (nothing when its serial number could not be read).
    void transmitterNamed(std::optional<quint16> serial);
    void configurationRead(const device::DeviceConfiguration& read);
    void readFailed(const device::ConfigurationCollector& partial);
    // Right before the first frame that changes the transmitter (the first EEPROM write), from
    // inside the conversation: what is about to be written. Its receivers must not raise.
    void writeStarting(const device::DeviceConfiguration& toWrite);
    void configurationWritten(const device::DeviceConfiguration& written);
    void writeFailed(device::WriteStage stage);
    // Right before the new offset is written (the operator answered Yes): the readings and the
    // offset about to be written. Its receivers must not raise.
    void zeroStarting(const device::ZeroReadings& readings, float newOffset);
    // newOffset: nothing when the operator declined.
    void zeroCorrected(const device::ZeroReadings& readings, std::optional<float> newOffset);
    void zeroFailed(const char* step, const std::optional<device::ZeroReadings>& measured);
    void displayChanged();
    void pollingChanged(bool on);

private:
    void Mark(trend::TrendEventKind kind);

    std::unique_ptr<device::Transmitter> transmitter_;
    trend::TrendHistory trendHistory_;
    files::DisplayScale display_;
    std::optional<int64_t> lostSince_;
    bool polling_ = false;
    std::array<float, device::OutputCount> lower_{};
    std::array<float, device::OutputCount> higher_{};
};
