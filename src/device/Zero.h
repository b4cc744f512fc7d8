// The zero correction's readings and numbers. The conversation itself (measure, then apply or
// decline, between which the operator is asked) is Transmitter's; a reading or offset that is not
// a finite number raises ZeroCorrectionError, so that nothing unusable is ever written to the
// transmitter's offset.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace device {

class ZeroCorrectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* ErrReadingNotFinite = "The reading is not a finite number";
inline constexpr const char* ErrOffsetNotFinite = "The new zero offset is not a finite number";

constexpr uint32_t ZeroStepWaitMs = 500;

struct ZeroReadings {
    float offset = 0;  // the zero offset in the transmitter, Pa
    float r1 = 0;      // first live reading, Pa
    float r2 = 0;      // second live reading, after command 13 and the wait, Pa
};

// The zero error to show: the mean of the two readings in display units.
float ZeroError(const ZeroReadings& readings, float displayFactor);

// The offset after the correction: offset less the smaller reading (not their mean).
float CorrectedOffset(const ZeroReadings& readings);

}  // namespace device
