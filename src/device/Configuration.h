// The transmitter's configuration as read and written: the observer told of each part of a read,
// the collected configuration, the stages of a write, and the checks on what is written. The
// conversations themselves are Transmitter's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>

#include "device/EepromMap.h"

namespace device {

// Told of each part of a read as it arrives, so that a read failing half-way leaves what came
// before the failure in place.
class ReadObserver {
public:
    virtual ~ReadObserver() = default;
    // The nominal range, the specific gravity and the outputs block are in the image.
    virtual void BlocksRead(const EepromImage& image) = 0;
    virtual void LowerRead(size_t output, float value) = 0;
    virtual void HigherRead(size_t output, float value) = 0;
    virtual void ModeRead(size_t output, uint8_t mode) = 0;
};

// The specific gravity in an image read from the transmitter: 0 when erased.
float SpecificGravityOf(const EepromImage& image);
// 10..100000 kg/m^3, both included; a NaN is not valid.
bool IsValidSpecificGravity(float density);

// The first output whose lower value is above its higher value.
std::optional<size_t> FirstInvertedOutput(const std::array<float, OutputCount>& lower,
                                          const std::array<float, OutputCount>& higher);

enum class WriteStage { Opening, SpecificGravity, Outputs, Closing, Done };

// Raised by WriteConfiguration when asked to stop before a write: the exchanges before it
// were finished, nothing further was sent.
class WriteStopped : public std::runtime_error {
public:
    WriteStopped() : std::runtime_error("stopped before the next write") {}
};

// A configuration as the tool reads it whole.
struct DeviceConfiguration {
    float nominalRange = 0;
    float specificGravity = 0;  // as read; 0 when erased
    bool specificGravityErased = false;
    std::array<OutputRecord, OutputCount> outputs{};
};

// Collects a read; fieldsRead counts the output fields taken (lower, higher, mode per output).
class ConfigurationCollector final : public ReadObserver {
public:
    void BlocksRead(const EepromImage& image) override;
    void LowerRead(size_t output, float value) override;
    void HigherRead(size_t output, float value) override;
    void ModeRead(size_t output, uint8_t mode) override;

    DeviceConfiguration configuration;
    bool blocksRead = false;
    int fieldsRead = 0;
};

}  // namespace device
