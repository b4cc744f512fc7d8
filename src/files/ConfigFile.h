// The configuration file: 15 lines of single-byte text, one value a line.
//   1  "*** KD4410 CONFIG ***"
//   2  "p" (pressure) or "h" (height of the liquid column)
//   3  the specific-gravity text as typed
//   4.. for outputs 1 to 4: higher value (Pa, "%f"), lower value (Pa, "%f"), mode ("%i")
// Lines end in CR LF; a reader also takes a bare LF.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ConfigurationFields.h"
#include "device/EepromMap.h"

namespace files {

inline constexpr std::string_view ConfigFileHeader = "*** KD4410 CONFIG ***";

struct ConfigFileContent {
    bool pressureType = true;
    std::u16string specificGravityText;
    std::array<float, device::OutputCount> higher{};
    std::array<float, device::OutputCount> lower{};
    std::array<int32_t, device::OutputCount> mode{};
};

std::string FormatConfigFile(const ConfigFileContent& content);

// What a file sets. Lines 2 to 15 are taken in order; a reading that stops early has taken
// the lines before it, and those keep their effect.
struct ConfigFileReading {
    ConfigFileContent content;  // the specific gravity already written back as a number
    int lastLineTaken = 1;      // 1: nothing beyond the header
    bool complete = false;      // false: the file is to be reported as unreadable

    bool Took(int line) const { return line <= lastLineTaken; }
    static constexpr int HigherLine(size_t output) { return 4 + 3 * static_cast<int>(output); }
    static constexpr int LowerLine(size_t output) { return 5 + 3 * static_cast<int>(output); }
    static constexpr int ModeLine(size_t output) { return 6 + 3 * static_cast<int>(output); }
};

inline constexpr int SpecificGravityLine = 3;

// The configuration field a line holds (line 3 the specific gravity, lines 4 to 15 the outputs'
// fields), nothing for lines 1 and 2. Fixed by the file's layout, whatever the table's order.
constexpr const config::ConfigurationField* ConfigFileField(int line) {
    using config::FieldPart;
    if (line == SpecificGravityLine) return &config::FieldOf(FieldPart::SpecificGravity);
    for (size_t i = 0; i < device::OutputCount; ++i) {
        if (line == ConfigFileReading::HigherLine(i)) return &config::FieldOf(FieldPart::Higher, i);
        if (line == ConfigFileReading::LowerLine(i)) return &config::FieldOf(FieldPart::Lower, i);
        if (line == ConfigFileReading::ModeLine(i)) return &config::FieldOf(FieldPart::Mode, i);
    }
    return nullptr;
}

// The line that holds a field; 0 for the nominal range, which no file holds.
constexpr int ConfigFileLine(const config::ConfigurationField& field) {
    for (int line = SpecificGravityLine; line <= 15; ++line)
        if (ConfigFileField(line)->part == field.part && ConfigFileField(line)->output == field.output) return line;
    return 0;
}

// The table lists the fields in the file's order, so that the tool's comparison, the history and
// the report list them as the file holds them.
static_assert([] {
    for (int line = SpecificGravityLine; line <= 15; ++line)
        if (ConfigFileField(line) != &config::ConfigurationFields[static_cast<size_t>(line - SpecificGravityLine + 1)])
            return false;
    return true;
}());

// Reads the bytes of a file: lines of at most 99 characters, the header checked exactly,
// every later line cut of its trailing characters up to code 32, the numbers read tolerantly
// and the modes as integers. A bad header, a mode that is not an integer, a number too large
// for a float or a file that ends before its 15th line stops the reading there.
ConfigFileReading ReadConfigFile(std::string_view bytes);

// The most of a file the reader can use (15 lines of 99 characters).
constexpr size_t ConfigFileReadLimit = 15 * 99;

// The beginning of a configuration file, as much as the reader can use; nothing when it cannot
// be read or is not a regular file (a fifo, a device, a folder: refused without waiting, as the
// save refuses them).
std::optional<std::string> ReadConfigFileBeginning(const std::string& path);

}  // namespace files
