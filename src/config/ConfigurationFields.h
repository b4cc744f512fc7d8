// The fields of a transmitter's configuration, in one table for every place that lists them: the
// configuration file, the tool's comparison with a file, the history and the report. The order is
// the configuration file's: nominal range, specific gravity, then per output its higher value,
// lower value and mode. Next to the table, the one rule for when two values of a field are equal.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

#include "device/Configuration.h"

namespace config {

// What a field's number is.
enum class FieldUnit {
    Pressure,  // Pa
    Density,   // kg/m^3
    Mode,      // an output's mode byte (OutputMode; 255 when erased), no unit
};

// Where a field lives in device::DeviceConfiguration.
enum class FieldPart { NominalRange, SpecificGravity, Higher, Lower, Mode };

struct ConfigurationField {
    std::string_view name;  // stable English name, as the tool, its JSON and the history print it
    FieldUnit unit;
    FieldPart part;
    size_t output = 0;      // 0..3 for an output's field
};

constexpr bool IsOutputField(const ConfigurationField& field) {
    return field.part == FieldPart::Higher || field.part == FieldPart::Lower || field.part == FieldPart::Mode;
}

inline constexpr size_t FirstOutputField = 2;
inline constexpr size_t ConfigurationFieldCount = FirstOutputField + 3 * device::OutputCount;

inline constexpr std::array<ConfigurationField, ConfigurationFieldCount> ConfigurationFields = {{
    {"nominal range", FieldUnit::Pressure, FieldPart::NominalRange},
    {"specific gravity", FieldUnit::Density, FieldPart::SpecificGravity},
    {"output 1 higher value", FieldUnit::Pressure, FieldPart::Higher, 0},
    {"output 1 lower value", FieldUnit::Pressure, FieldPart::Lower, 0},
    {"output 1 mode", FieldUnit::Mode, FieldPart::Mode, 0},
    {"output 2 higher value", FieldUnit::Pressure, FieldPart::Higher, 1},
    {"output 2 lower value", FieldUnit::Pressure, FieldPart::Lower, 1},
    {"output 2 mode", FieldUnit::Mode, FieldPart::Mode, 1},
    {"output 3 higher value", FieldUnit::Pressure, FieldPart::Higher, 2},
    {"output 3 lower value", FieldUnit::Pressure, FieldPart::Lower, 2},
    {"output 3 mode", FieldUnit::Mode, FieldPart::Mode, 2},
    {"output 4 higher value", FieldUnit::Pressure, FieldPart::Higher, 3},
    {"output 4 lower value", FieldUnit::Pressure, FieldPart::Lower, 3},
    {"output 4 mode", FieldUnit::Mode, FieldPart::Mode, 3},
}};

// The entry of a part (of output `output` for an output's field).
constexpr const ConfigurationField& FieldOf(FieldPart part, size_t output = 0) {
    for (const ConfigurationField& field : ConfigurationFields)
        if (field.part == part && (!IsOutputField(field) || field.output == output)) return field;
    throw std::out_of_range("no such configuration field");
}

// The field's value in the configuration: Pa, kg/m^3 (0 when erased, as the configuration holds
// it) or the mode byte as a number. An erased threshold or nominal range reads as NaN, an erased
// mode as 255.
float FieldValue(const ConfigurationField& field, const device::DeviceConfiguration& configuration);

// Sets the field; a mode value must be a whole number 0..255. Setting the specific gravity makes
// it no longer erased.
void SetFieldValue(const ConfigurationField& field, device::DeviceConfiguration& configuration, float value);

// Whether two values of a field count as the same, wherever values are compared (a difference
// from a file, a change in the history): an erased value (NaN, whatever its bits) equals an erased
// value and never a number; numbers are equal when == holds, so -0 equals +0, as the transmitter's
// output comparisons take them alike. A specific gravity is compared as the configuration holds
// it (0 when erased), since the history keeps no erased flag: an erased one equals an erased one.
bool SameFieldValue(float a, float b);

}  // namespace config
