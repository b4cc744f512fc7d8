// One order of the configuration's fields everywhere: the file's lines, the tool's differences
// from a file, its list of erased fields, the history's changes and the report's rows; and one
// rule for erased values in the history.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "ctl/Values.h"
#include "files/ConfigFile.h"
#include "files/StrictConfigFile.h"
#include "history/Changes.h"
#include "history/Report.h"

namespace {

using Names = std::vector<std::string>;

// Every field of its own value, so that a value names its field.
device::DeviceConfiguration Distinct(float base, int firstMode) {
    device::DeviceConfiguration c;
    c.nominalRange = base * 3;
    c.specificGravity = base / 10;
    for (size_t i = 0; i < device::OutputCount; ++i) {
        // Output i's values sit 100 apart from output i+1's, with lower at +1 and higher at +2;
        // for base 30000, output 1 is 30001/30002 and output 4 is 30301/30302.
        c.outputs[i].lower = base + 100 * static_cast<float>(i) + 1;
        c.outputs[i].higher = base + 100 * static_cast<float>(i) + 2;
        // Modes wrap modulo 5, so two firstMode values one apart give different modes for every
        // output.
        c.outputs[i].mode = static_cast<uint8_t>((firstMode + static_cast<int>(i)) % 5);
    }
    return c;
}

// Which field each line of the configuration file's text holds, told by its value.
Names FileOrder(const std::string& text, const device::DeviceConfiguration& c) {
    Names names;
    size_t at = 0;
    // Each line must end in "\r\n"; the loop steps past the two terminator characters each time.
    for (int line = 1; at < text.size(); ++line) {
        const size_t end = text.find("\r\n", at);
        const double value = std::strtod(text.substr(at, end - at).c_str(), nullptr);
        at = end + 2;
        // The first two lines hold no field value and are skipped, so the nominal range never
        // appears here.
        if (line < 3) continue;
        std::string name = "nothing";
        for (const config::ConfigurationField& field : config::ConfigurationFields)
            if (config::FieldValue(field, c) == value) name = std::string(field.name);
        names.push_back(name);
    }
    return names;
}

TEST(FieldOrder, FileDiffErasedFieldsHistoryAndReportListTheFieldsInOneOrder) {
    const device::DeviceConfiguration found = Distinct(20000, 1);
    // Bases 20000 and 30000 and firstMode 1 against 0 make every field of left differ from
    // found's, so every field shows up as a difference and a change.
    const device::DeviceConfiguration left = Distinct(30000, 0);  // every field other than found's

    const std::string text = files::FormatConfigFile(ctl::ToFileContent(left, false));
    const Names file = FileOrder(text, left);
    // Specific gravity first, then for each output its higher value before its lower value, then
    // its mode.
    EXPECT_EQ(file, (Names{"specific gravity", "output 1 higher value", "output 1 lower value", "output 1 mode",
                           "output 2 higher value", "output 2 lower value", "output 2 mode", "output 3 higher value",
                           "output 3 lower value", "output 3 mode", "output 4 higher value", "output 4 lower value",
                           "output 4 mode"}));

    const files::StrictReading reading = files::ReadStrictConfigFile(text);
    ASSERT_TRUE(std::holds_alternative<files::StrictConfigFile>(reading));
    Names diff;
    for (const ctl::FieldDifference& d :
         ctl::Compare(std::get<files::StrictConfigFile>(reading), found, ctl::MakeUnit("kPa", 1000)))
        diff.push_back(d.field);
    EXPECT_EQ(diff, file);

    Names history;
    for (const history::FieldChange& c : history::Changes(found, left))
        history.push_back(c.found.name);
    ASSERT_FALSE(history.empty());
    EXPECT_EQ(history.front(), "nominal range") << "the nominal range first, as no file holds it";
    // After the nominal range, the history follows exactly the file's order.
    EXPECT_EQ(Names(history.begin() + 1, history.end()), file);

    device::DeviceConfiguration erased = found;
    for (device::OutputRecord& r : erased.outputs) r = {std::nanf(""), std::nanf(""), ctl::ErasedMode};
    // Only the outputs are erased, so specific gravity, the file's first field, is left out of the
    // erased list.
    EXPECT_EQ(ctl::ErasedFields(erased), Names(file.begin() + 1, file.end()));

    history::ReportContent report;
    report.configuration.asFound = found;
    report.configuration.asLeft = left;
    const std::string html = history::ReportHtml(report, {});
    // Each row must appear strictly after the one before it, so the first row cannot sit at offset
    // 0.
    size_t previous = 0;
    for (const char* row : {"Nominal range", "Specific gravity", "Output 1 Higher value", "Output 1 Lower value",
                            "Output 1 Configuration", "Output 2 Higher value", "Output 4 Higher value",
                            "Output 4 Lower value", "Output 4 Configuration"}) {
        const size_t at = html.find("<td>" + std::string(row) + "</td>");
        ASSERT_NE(at, std::string::npos) << row;
        EXPECT_GT(at, previous) << row << " out of order";
        previous = at;
    }
}

TEST(FieldOrder, TheHistoryCountsAnErasedValueEqualToAnErasedOne) {
    device::DeviceConfiguration found = Distinct(20000, 1);
    found.nominalRange = std::numeric_limits<float>::quiet_NaN();
    found.specificGravity = 0;
    found.specificGravityErased = true;
    found.outputs[0].lower = std::numeric_limits<float>::quiet_NaN();
    found.outputs[2].mode = ctl::ErasedMode;
    device::DeviceConfiguration left = found;
    left.specificGravityErased = false;  // as a record read back holds it
    left.outputs[0].lower = -std::numeric_limits<float>::quiet_NaN();
    // NaNs count as equal whatever their sign bit, and a differing erased flag on specific gravity
    // alone is no change.
    EXPECT_TRUE(history::Changes(found, left).empty());

    left.outputs[0].lower = 0;
    left.outputs[0].higher = -0.0f;
    found.outputs[0].higher = 0.0f;
    const std::vector<history::FieldChange> changes = history::Changes(found, left);
    // Output 1's lower value, NaN before and 0 after, is a change; its higher value is not.
    ASSERT_EQ(changes.size(), 1u) << "-0 and +0 are the same value";
    EXPECT_EQ(changes[0].found.name, "output 1 lower value");
}

}  // namespace
