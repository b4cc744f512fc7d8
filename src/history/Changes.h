// The fields of a configuration one by one, and which of them differ between the configuration
// as found and as left: for the tool's history lines, the History window and the report alike.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/ConfigurationFields.h"
#include "device/Configuration.h"

namespace history {

enum class FieldKind { Pressure, Gravity, Mode };

struct Field {
    std::string name;  // English: "specific gravity", "output 2 lower value", ...
    FieldKind kind;
    float value;       // Pa, kg/m^3 or the mode number
};

// The fields in the order of config::ConfigurationFields (element i is the table's entry i):
// nominal range, specific gravity, then per output its higher value, lower value and mode.
std::vector<Field> FieldsOf(const device::DeviceConfiguration& configuration);

struct FieldChange {
    size_t index;  // into FieldsOf and config::ConfigurationFields
    Field found, left;
};

// Fields whose values differ by config::SameFieldValue (an erased value equals an erased value).
std::vector<FieldChange> Changes(const device::DeviceConfiguration& found, const device::DeviceConfiguration& left);

// The catalogue text that names a field in the History window and the report: "Nominal range",
// "Specific gravity", or for an output's field what it is of the output ("Higher value", "Lower
// value", "Configuration" for the mode), to follow "Output" and the output's number.
std::u16string_view FieldCaption(const config::ConfigurationField& field);

}  // namespace history
