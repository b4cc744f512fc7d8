// The configuration's field table: each entry reaches its own field and no other, and the one rule
// for equal values, erased values included.
#include "config/ConfigurationFields.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <string>

namespace {

using config::ConfigurationField;
using config::ConfigurationFields;
using config::FieldValue;
using config::SameFieldValue;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// An erased EEPROM float (all bytes 0xFF), a NaN of other bits than the quiet NaN.
const float ErasedFloat = std::bit_cast<float>(uint32_t{0xFFFFFFFF});

// Any NaN counts as the erased value, equal to any other NaN whatever its sign or bits and unequal
// to every number; numbers compare exactly, so -0 equals +0, while two numbers one float step
// apart differ.
TEST(ConfigurationFields, EqualValuesByOneRule) {
    struct Case {
        const char* name;
        float a, b;
        bool same;
    };
    const Case cases[] = {
        {"erased equals erased", NaN, NaN, true},
        {"erased equals erased whatever the NaN's bits", ErasedFloat, NaN, true},
        {"a negative NaN is erased too", -NaN, ErasedFloat, true},
        {"erased never equals a number", NaN, 20000, false},
        {"a number never equals erased", 20000, ErasedFloat, false},
        {"erased never equals zero", NaN, 0, false},
        {"equal numbers", 20000, 20000, true},
        {"numbers one step apart", 20000, std::nextafter(20000.0f, 30000.0f), false},
        {"-0 equals +0", -0.0f, 0.0f, true},
        {"infinities of one sign", INFINITY, INFINITY, true},
        {"infinities of two signs", INFINITY, -INFINITY, false},
        {"an erased mode byte", 255, 255, true},
        {"modes", 1, 2, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SameFieldValue(c.a, c.b), c.same) << c.name;
        // Each case is checked both ways round, so the rule must be symmetric.
        EXPECT_EQ(SameFieldValue(c.b, c.a), c.same) << c.name << ", the other way round";
    }
}

TEST(ConfigurationFields, AnErasedSpecificGravityEqualsAnErasedOneAndNoValidOne) {
    const ConfigurationField& gravity = config::FieldOf(config::FieldPart::SpecificGravity);
    device::DeviceConfiguration erased;  // as a read of an erased gravity leaves it
    erased.specificGravity = 0;
    erased.specificGravityErased = true;
    device::DeviceConfiguration alsoErased = erased;
    device::DeviceConfiguration water;
    water.specificGravity = 1000;
    // The history keeps the value, not the flag: a record read back holds 0 and no flag.
    device::DeviceConfiguration keptInHistory;
    keptInHistory.specificGravity = 0;

    EXPECT_TRUE(SameFieldValue(FieldValue(gravity, erased), FieldValue(gravity, alsoErased)));
    EXPECT_FALSE(SameFieldValue(FieldValue(gravity, erased), FieldValue(gravity, water)));
    // Being equal to keptInHistory means the flag cannot make an erased gravity compare unequal to
    // a plain 0 that has no flag.
    EXPECT_TRUE(SameFieldValue(FieldValue(gravity, erased), FieldValue(gravity, keptInHistory)));

    // Setting a value clears the erased flag as well as storing the number.
    config::SetFieldValue(gravity, erased, 998.5f);
    EXPECT_EQ(erased.specificGravity, 998.5f);
    EXPECT_FALSE(erased.specificGravityErased);
}

TEST(ConfigurationFields, EachEntrySetsAndGetsItsOwnFieldAndNoOther) {
    std::set<std::string> names;
    // Each field in turn gets a value that no other field gets, and every other field must still
    // read 0 from the fresh configuration.
    for (size_t k = 0; k < ConfigurationFields.size(); ++k) {
        const ConfigurationField& field = ConfigurationFields[k];
        SCOPED_TRACE(std::string(field.name));
        // insert returns false for a name already seen, which marks a duplicate.
        EXPECT_TRUE(names.insert(std::string(field.name)).second) << "a name taken twice";
        device::DeviceConfiguration c;
        // Modes get 4, which fits in a mode byte; the other fields get 1000 + k, so no two entries
        // share a value and a write to the wrong slot is seen.
        const float value = field.unit == config::FieldUnit::Mode ? 4.0f : 1000.0f + static_cast<float>(k);
        config::SetFieldValue(field, c, value);
        EXPECT_EQ(FieldValue(field, c), value);
        for (const ConfigurationField& other : ConfigurationFields) {
            if (&other == &field) continue;
            EXPECT_EQ(FieldValue(other, c), 0.0f) << other.name << " changed as well";
        }
    }
    device::DeviceConfiguration c;
    // Erased contents read through unchanged: a mode byte of 255 gives 255, and an all-ones float
    // gives NaN.
    c.outputs[1].mode = 255;
    c.outputs[2].lower = ErasedFloat;
    EXPECT_EQ(FieldValue(config::FieldOf(config::FieldPart::Mode, 1), c), 255.0f);
    EXPECT_TRUE(std::isnan(FieldValue(config::FieldOf(config::FieldPart::Lower, 2), c)));
}

TEST(ConfigurationFields, TheNamesThatToolOutputAndTestsRelyOn) {
    EXPECT_EQ(ConfigurationFields.front().name, "nominal range");
    EXPECT_EQ(config::FieldOf(config::FieldPart::SpecificGravity).name, "specific gravity");
    EXPECT_EQ(config::FieldOf(config::FieldPart::Higher, 0).name, "output 1 higher value");
    EXPECT_EQ(config::FieldOf(config::FieldPart::Lower, 1).name, "output 2 lower value");
    EXPECT_EQ(config::FieldOf(config::FieldPart::Mode, 3).name, "output 4 mode");
    for (const ConfigurationField& field : ConfigurationFields) {
        if (!config::IsOutputField(field)) continue;
        // "output N " is 9 characters for a one-digit N; output counts from 0, so output 0 is
        // named output 1.
        EXPECT_EQ(field.name.substr(0, 9), "output " + std::to_string(field.output + 1) + " ") << field.name;
    }
}

}  // namespace
