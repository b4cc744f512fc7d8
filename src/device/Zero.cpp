/*
 * Carries out the zero correction. MeasureZero reads the stored offset and two finite live
 * readings, one before and one after command 13. ZeroError and CorrectedOffset derive the shown
 * error and the new offset from them. ApplyZero writes the corrected offset back to address 940
 * and then sends command 1.
 */
#include "device/Zero.h"

#include <cmath>

#include "device/ByteCodec.h"
#include "platform/CheckedArithmetic.h"
#include "device/EepromMap.h"
#include "device/Fix64usb.h"
#include "platform/Sleep.h"
#include "device/Transmitter.h"

namespace device {

float Transmitter::FiniteReading() {
    uint8_t bytes[4];
    link_->ReadValue(4, bytes);
    const float value = LoadFloatLE(bytes);
    // A NaN or infinite reading raises here, before it can reach the offset.
    if (!std::isfinite(value)) throw ZeroCorrectionError(ErrReadingNotFinite);
    return value;
}

float Transmitter::ReadZeroOffset() {
    uint8_t bytes[4];
    link_->ReadEeprom(eeZeroOffset, bytes, eeFloatLength);
    return LoadFloatLE(bytes);
}

ZeroReadings Transmitter::MeasureZero(uint32_t index) {
    Reopen(index);
    link_->Command2();
    ZeroReadings readings;
    readings.offset = ReadZeroOffset();
    readings.r1 = FiniteReading();
    link_->Transact(CmdZeroStep, 0, 0, 0);
    platform::Sleep(ZeroStepWaitMs);
    readings.r2 = FiniteReading();
    return readings;
}

float ZeroError(const ZeroReadings& r, float displayFactor) {
    // The sum is taken in double so two large floats do not overflow before halving. For example,
    // r1 4, r2 6 and factor 0.1 give 0.5.
    return platform::CheckedToFloat((static_cast<double>(r.r1) + r.r2) / 2 * displayFactor);
}

float CorrectedOffset(const ZeroReadings& r) {
    // For example, offset 100, r1 3 and r2 5 give 100 - 3 = 97.
    const float offset = platform::CheckedToFloat(static_cast<double>(r.offset) - (r.r1 < r.r2 ? r.r1 : r.r2));
    if (!std::isfinite(offset)) throw ZeroCorrectionError(ErrOffsetNotFinite);
    return offset;
}

float Transmitter::ApplyZero(const ZeroReadings& readings) {
    const float offset = CorrectedOffset(readings);
    uint8_t bytes[4];
    StoreFloatLE(bytes, offset);
    link_->WriteEeprom(eeZeroOffset, bytes, eeFloatLength);
    link_->Command1();
    return offset;
}

void Transmitter::DeclineZero() { link_->Command1(); }

}  // namespace device
