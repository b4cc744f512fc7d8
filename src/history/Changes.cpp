/*
 * Flattens a configuration into one Field per entry of config::ConfigurationFields and compares
 * two configurations entry by entry. Index i names the same field on both sides and in the table.
 */
#include "history/Changes.h"

#include "lang/Texts.h"

namespace history {
namespace {

// Density fields count as Gravity; the return after the switch covers a unit value outside the
// listed enumerators.
FieldKind KindOf(config::FieldUnit unit) {
    switch (unit) {
        case config::FieldUnit::Pressure: return FieldKind::Pressure;
        case config::FieldUnit::Density: return FieldKind::Gravity;
        case config::FieldUnit::Mode: return FieldKind::Mode;
    }
    return FieldKind::Pressure;
}

}  // namespace

std::vector<Field> FieldsOf(const device::DeviceConfiguration& c) {
    std::vector<Field> fields;
    for (const config::ConfigurationField& field : config::ConfigurationFields)
        fields.push_back({std::string(field.name), KindOf(field.unit), config::FieldValue(field, c)});
    return fields;
}

// Both vectors come from the same table, so they have the same length and a[i] and b[i] are the
// same field.
std::vector<FieldChange> Changes(const device::DeviceConfiguration& found, const device::DeviceConfiguration& left) {
    const std::vector<Field> a = FieldsOf(found), b = FieldsOf(left);
    std::vector<FieldChange> changes;
    for (size_t i = 0; i < a.size(); ++i)
        if (!config::SameFieldValue(a[i].value, b[i].value)) changes.push_back({i, a[i], b[i]});
    return changes;
}

// A part outside the listed ones gives an empty view.
std::u16string_view FieldCaption(const config::ConfigurationField& field) {
    switch (field.part) {
        case config::FieldPart::NominalRange: return text::NominalRange;
        case config::FieldPart::SpecificGravity: return text::SpecificGravity;
        case config::FieldPart::Higher: return text::HigherValue;
        case config::FieldPart::Lower: return text::LowerValue;
        case config::FieldPart::Mode: return text::Configuration;
    }
    return {};
}

}  // namespace history
