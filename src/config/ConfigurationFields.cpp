/*
 * Reads and writes a configuration through an entry of the field table. The entry's part picks the
 * member, and for an output's field its output index picks the element through at, which raises
 * out_of_range for an index past the array. SameFieldValue is the single equality rule for field
 * values.
 */
#include "config/ConfigurationFields.h"

#include <cmath>
#include <cstdint>

namespace config {

float FieldValue(const ConfigurationField& field, const device::DeviceConfiguration& c) {
    switch (field.part) {
        case FieldPart::NominalRange: return c.nominalRange;
        case FieldPart::SpecificGravity: return c.specificGravity;
        case FieldPart::Higher: return c.outputs.at(field.output).higher;
        case FieldPart::Lower: return c.outputs.at(field.output).lower;
        case FieldPart::Mode: return static_cast<float>(c.outputs.at(field.output).mode);
    }
    // Reached only for a part value outside the enum.
    return 0;
}

void SetFieldValue(const ConfigurationField& field, device::DeviceConfiguration& c, float value) {
    switch (field.part) {
        case FieldPart::NominalRange: c.nominalRange = value; break;
        case FieldPart::SpecificGravity:
            c.specificGravity = value;
            c.specificGravityErased = false;
            break;
        case FieldPart::Higher: c.outputs.at(field.output).higher = value; break;
        case FieldPart::Lower: c.outputs.at(field.output).lower = value; break;
        case FieldPart::Mode: c.outputs.at(field.output).mode = static_cast<uint8_t>(value); break;
    }
}

bool SameFieldValue(float a, float b) {
    // NaN never equals itself under ==, so two NaNs are matched here. Then -0 and +0 fall through
    // to == and count as equal.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b;
}

}  // namespace config
