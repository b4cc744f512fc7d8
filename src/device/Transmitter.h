// Transmitter: the one path from every front end (the window, kd4410ctl, the benches) to a
// transmitter. It owns the transport (TFix64) and offers the conversations by name; each
// returns when every exchange succeeded and raises DeviceError at the exchange that fails
// (ZeroCorrectionError for a reading or offset that is not a finite number).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "device/Configuration.h"
#include "device/DeviceError.h"
#include "device/EepromMap.h"
#include "device/UsbLibrary.h"
#include "device/Zero.h"

namespace device {

class TFix64;

// Every conversation addresses slave 254 (any slave answers) with a 250 ms time-out.
constexpr uint8_t RequestSlaveAddress = 254;
constexpr uint16_t ExchangeTimeoutMs = 250;

struct Connection {
    bool answered = false;     // commands 2 and 4 both succeeded
    uint32_t deviceCount = 0;  // attached transmitters, counted before the exchanges
    bool noAccess = false;     // the transmitter is there but the system keeps it from this user
};

struct PollResult {
    std::optional<float> value;  // the reading, Pa, when the poll succeeded
    bool linkLost = false;       // the poll failed and so did its one retry (command 1)
};

class Transmitter {
public:
    // source: where the USB library is bound from; null for the library by its name.
    explicit Transmitter(std::unique_ptr<UsbLibrarySource> source = nullptr);
    ~Transmitter();
    Transmitter(const Transmitter&) = delete;
    Transmitter& operator=(const Transmitter&) = delete;

    // --- the library and the attached transmitters
    // Binds the USB library; raises DeviceError when it cannot be loaded.
    void LoadLibrary();
    uint32_t Count();
    // Why the library's last open failed (MPUSB_OPEN_...), when the library tells.
    std::optional<uint32_t> LastOpenError();

    // --- the conversations
    // Loads the library, opens the transmitter at index, sets slave 254 and the time-out, then
    // sends commands 2 and 4. Only a missing library raises; the rest is in the result.
    Connection Connect(uint32_t index);
    // Re-open, then the 2-byte serial number at EEPROM address 7.
    uint16_t ReadSerialNumber(uint32_t index);
    // Re-open, command 2, the 8-byte block at 890 and the 36-byte block at 67 into image, then
    // each output's lower value, higher value and mode one by one, then command 1. The observer
    // is told of each part as it arrives, so a read failing half-way leaves what came before.
    void ReadConfiguration(uint32_t index, EepromImage& image, ReadObserver& observer);
    // Re-open, command 2, the specific gravity (asked for after command 2) at 894, the four
    // outputs laid into image at 67..102 and written as one 36-byte block, command 1. stage,
    // when given, tells how far it came; stopAsked, when given, is asked before each of the two
    // writes, and a yes raises WriteStopped there.
    void WriteConfiguration(uint32_t index, const std::function<float()>& specificGravity,
                            const std::array<OutputRecord, OutputCount>& outputs, EepromImage& image,
                            WriteStage* stage = nullptr, const std::function<bool()>& stopAsked = {});
    // The zero offset kept at EEPROM address 940, Pa.
    float ReadZeroOffset();
    // Re-open, command 2, the offset, reading r1, command 13, a 500 ms wait, reading r2.
    ZeroReadings MeasureZero(uint32_t index);
    // After the operator's yes: writes the corrected offset to 940 and sends command 1.
    float ApplyZero(const ZeroReadings& readings);
    // After the operator's no: command 1 only.
    void DeclineZero();
    // One reading of the live value: command 1, then the value (Pa).
    float ReadLiveValue();
    // The poll with its retry: a failed reading sends command 1 once more; nothing raises.
    PollResult Poll();
    // Holds a pipe of its own on the transmitter at index for the Transmitter's life, so that
    // no other program can take it between two conversations (each closes and re-opens the
    // link's pipes). False when it could not be opened.
    bool Claim(uint32_t index);
    // Closes and re-opens the pipes of the transmitter at index (the open's result is not looked
    // at: a failed open shows up as a failed exchange), then addresses slave 254.
    void Reopen(uint32_t index);

    // The transport underneath, for the frame-level tests and benches.
    TFix64& transport() { return *link_; }

private:
    float FiniteReading();

    std::unique_ptr<TFix64> link_;
    uint32_t claim_;
};

}  // namespace device
