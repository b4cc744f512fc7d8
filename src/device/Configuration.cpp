/*
 * Carries a transmitter's settings between its EEPROM and the program. `ReadConfiguration` reopens
 * the link, opens with command 2, and reads the range-and-gravity block and the outputs block. It
 * then reads each output's lower, higher and mode again field by field, passing each value to a
 * `ReadObserver`, and closes with command 1. `ConfigurationCollector` is the observer that builds
 * a `DeviceConfiguration` from these callbacks. `WriteConfiguration` follows the same open and
 * close steps around a gravity write and one outputs-block write.
 */
#include "device/Configuration.h"

#include "device/ByteCodec.h"
#include "device/Fix64usb.h"
#include "device/Transmitter.h"

namespace device {

// The observer gets the blocks first, then for each output lower, higher and mode in that order;
// `fieldsRead` counts the field callbacks received.
void Transmitter::ReadConfiguration(uint32_t index, EepromImage& image, ReadObserver& observer) {
    Reopen(index);
    TFix64& link = *link_;
    link.Command2();
    link.ReadEeprom(eeNominalRange, &image[eeNominalRange], eeRangeAndGravityLength);
    link.ReadEeprom(eeOutputs, &image[eeOutputs], eeOutputsLength);
    observer.BlocksRead(image);
    // The outputs once more, field by field: these are the values that count.
    for (size_t i = 0; i < OutputCount; ++i) {
        const uint32_t record = OutputRecordAddress(i);
        uint8_t bytes[4];
        link.ReadEeprom(record + OutputRecordLowerOffset, bytes, 4);
        observer.LowerRead(i, LoadFloatLE(bytes));
        link.ReadEeprom(record + OutputRecordHigherOffset, bytes, 4);
        observer.HigherRead(i, LoadFloatLE(bytes));
        uint8_t mode = 0;
        link.ReadEeprom(record + OutputRecordModeOffset, &mode, 1);
        observer.ModeRead(i, mode);
    }
    link.Command1();
}

float SpecificGravityOf(const EepromImage& image) {
    const uint8_t* gravity = &image[eeSpecificGravity];
    // An erased gravity reads as 0; `specificGravityErased` keeps the distinction.
    return IsErasedSpecificGravity(gravity) ? 0 : LoadFloatLE(gravity);
}

bool IsValidSpecificGravity(float density) {
    // Written so that a NaN, which no comparison holds for, counts as out of range.
    return density >= MinSpecificGravity && density <= MaxSpecificGravity;
}

// Equal thresholds are not inverted, and since no comparison holds for a NaN, a NaN threshold
// never makes an output count as inverted.
std::optional<size_t> FirstInvertedOutput(const std::array<float, OutputCount>& lower,
                                          const std::array<float, OutputCount>& higher) {
    for (size_t i = 0; i < OutputCount; ++i)
        if (lower[i] > higher[i]) return i;
    return std::nullopt;
}

void Transmitter::WriteConfiguration(uint32_t index, const std::function<float()>& specificGravity,
                                     const std::array<OutputRecord, OutputCount>& outputs, EepromImage& image,
                                     WriteStage* stage, const std::function<bool()>& stopAsked) {
    TFix64& link = *link_;
    // The stage is recorded before the stop check, so a caller sees where a stop took effect. A
    // stop is honoured only before the gravity and outputs writes; once the outputs are written,
    // closing always follows.
    auto reach = [stage, &stopAsked](WriteStage s) {
        if (stage) *stage = s;
        if ((s == WriteStage::SpecificGravity || s == WriteStage::Outputs) && stopAsked && stopAsked())
            throw WriteStopped();
    };
    reach(WriteStage::Opening);
    Reopen(index);
    link.Command2();
    reach(WriteStage::SpecificGravity);
    uint8_t gravity[4];
    // The gravity is computed only here, after the opening step and the stop check.
    StoreFloatLE(gravity, specificGravity());
    link.WriteEeprom(eeSpecificGravity, gravity, eeFloatLength);
    reach(WriteStage::Outputs);
    // The records go into the caller's image, and the whole outputs block is written from it. Any
    // other bytes in that block are sent as the image holds them.
    for (size_t i = 0; i < OutputCount; ++i) StoreOutputRecord(&image[OutputRecordAddress(i)], outputs[i]);
    link.WriteEeprom(eeOutputs, &image[eeOutputs], eeOutputsLength);
    reach(WriteStage::Closing);
    link.Command1();
    reach(WriteStage::Done);
}

// Only range and gravity come from the block; the thresholds and modes are taken from the
// field-by-field reads.
void ConfigurationCollector::BlocksRead(const EepromImage& image) {
    configuration.nominalRange = LoadFloatLE(&image[eeNominalRange]);
    configuration.specificGravity = SpecificGravityOf(image);
    configuration.specificGravityErased = IsErasedSpecificGravity(&image[eeSpecificGravity]);
    blocksRead = true;
}

void ConfigurationCollector::LowerRead(size_t output, float value) {
    configuration.outputs[output].lower = value;
    ++fieldsRead;
}

void ConfigurationCollector::HigherRead(size_t output, float value) {
    configuration.outputs[output].higher = value;
    ++fieldsRead;
}

void ConfigurationCollector::ModeRead(size_t output, uint8_t mode) {
    configuration.outputs[output].mode = mode;
    ++fieldsRead;
}

}  // namespace device
