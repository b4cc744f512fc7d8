/*
 * Converts between the transmitter's values in Pa and what the tool shows, writes and compares.
 * This covers unit lookup and scaling, text and JSON numbers, mode names, erased-field detection,
 * and reading and comparing configuration files. Units come from the pressure and length tables,
 * and a length unit's factor depends on the specific gravity. ReadConfigSource reads a file or
 * standard input whole, checks its size and strict format, and keeps its SHA-256 digest. Compare
 * then matches the file's fields against a configuration read from the transmitter, formatting
 * each difference by the field's unit.
 */
#include "ctl/Values.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/CheckedArithmetic.h"
#include "config/ConfigurationFields.h"
#include "config/OutputMode.h"
#include "config/Units.h"
#include "config/WorkingState.h"
#include "ctl/ToolError.h"
#include "platform/NumberText.h"
#include "platform/Paths.h"
#include "platform/Sha256.h"
#include "platform/Text.h"

namespace ctl {
namespace {

// Far more than a configuration file needs; a larger one is not one.
constexpr size_t LargestFile = 64 * 1024;

[[noreturn]] void Invalid(const std::string& path, int line, const std::string& what) {
    throw ToolError(ExitUsage, path + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + what);
}

// The value in the unit, with its exact value in Pa when the unit's decimals hide the difference.
std::string ShowBoth(float value, float other, const DisplayUnit& unit) {
    const std::string shown = Show(value, unit);
    // Two thresholds that both show as 10.00 kPa are told apart by their exact Pa text; distinct
    // shown values need nothing more.
    return shown == Show(other, unit) ? shown + " (" + ExactText(value) + " Pa)" : shown;
}

}  // namespace

std::vector<std::string> UnitNames() {
    std::vector<std::string> names;
    // Pressure names come before length names in the list.
    for (const auto& u : config::PressureUnits) names.push_back(platform::ToUtf8(u.text));
    for (const auto& u : config::LengthUnits) names.push_back(platform::ToUtf8(u.text));
    return names;
}

bool IsUnitName(const std::string& name) {
    for (const std::string& n : UnitNames())
        if (n == name) return true;
    return false;
}

bool IsLengthUnit(const std::string& name) {
    for (const auto& u : config::LengthUnits)
        if (platform::ToUtf8(u.text) == name) return true;
    return false;
}

DisplayUnit MakeUnit(const std::string& name, float specificGravity) {
    for (const auto& u : config::PressureUnits)
        if (platform::ToUtf8(u.text) == name) return {u.factor, u.decimals, name};
    for (const auto& u : config::LengthUnits)
        if (platform::ToUtf8(u.text) == name)
            return {config::LengthFactor(u.numerator, EffectiveGravity(specificGravity)), u.decimals, name};
    throw ToolError(ExitUsage, "unknown unit " + name);
}

std::string Show(float devicePa, const DisplayUnit& unit) {
    // An erased (NaN) value shows as "erased" instead of a number.
    if (std::isnan(devicePa)) return "erased";
    return platform::ToUtf8(config::FormatNumber(static_cast<double>(devicePa) * unit.factor, unit.decimals)) + " " +
           unit.text;
}

nlohmann::json ShownNumber(float devicePa, const DisplayUnit& unit) {
    if (std::isnan(devicePa)) return nullptr;
    const std::string text = platform::ToUtf8(
        config::FormatNumber(static_cast<double>(devicePa) * unit.factor, unit.decimals));
    // Parsing the formatted text gives a JSON number rounded to the same decimals as the text
    // display.
    return std::strtod(text.c_str(), nullptr);
}

nlohmann::json JsonNumber(float value) {
    // Infinities and NaN become JSON null.
    if (!std::isfinite(value)) return nullptr;
    // Through the float's shortest text, so that 1025.3f is written 1025.3, not 1025.300048828125.
    return std::strtod(platform::ShortestText(value).c_str(), nullptr);
}

std::string ModeName(int mode) {
    if (mode >= 0 && mode < config::OutputModeCount) return platform::ToUtf8(config::OutputModeTexts[mode]);
    if (mode == ErasedMode) return "erased";
    // Any other code is shown with its number rather than rejected.
    return "none (" + std::to_string(mode) + ")";
}

float EffectiveGravity(float deviceGravity) {
    return device::IsValidSpecificGravity(deviceGravity) ? deviceGravity : device::DefaultSpecificGravity;
}

std::string ExactText(float value) { return platform::ShortestText(value); }

files::ConfigFileContent ToFileContent(const device::DeviceConfiguration& c, bool heightType) {
    files::ConfigFileContent content;
    content.pressureType = !heightType;
    content.specificGravityText = platform::Widen(ExactText(EffectiveGravity(c.specificGravity)));
    for (size_t i = 0; i < device::OutputCount; ++i) {
        content.higher[i] = c.outputs[i].higher;
        content.lower[i] = c.outputs[i].lower;
        const int mode = c.outputs[i].mode;
        content.mode[i] = mode < config::OutputModeCount ? mode : -1;  // as the window saves it
    }
    return content;
}

std::vector<std::string> ErasedFields(const device::DeviceConfiguration& c) {
    std::vector<std::string> fields;
    for (const config::ConfigurationField& field : config::ConfigurationFields) {
        if (!config::IsOutputField(field)) continue;
        const float value = config::FieldValue(field, c);
        // Mode fields count as erased when they hold ErasedMode, and value fields when they are
        // NaN; only output fields are checked.
        if (field.unit == config::FieldUnit::Mode ? value == ErasedMode : std::isnan(value))
            fields.emplace_back(field.name);
    }
    return fields;
}

ConfigSource ReadConfigSource(const std::string& path) {
    const bool standardInput = path == "-";
    std::FILE* in = standardInput ? stdin : platform::OpenFile(path, "rb");
    if (in == nullptr)
        throw ToolError(ExitUsage, "cannot open " + path + " (" + std::strerror(errno) +
                                       "); check the file name and its permissions");
    // Read to the end in one go: a pipe, /dev/stdin or <(...) can be read only once.
    std::string bytes;
    char buffer[4096];
    size_t n = 0;
    // The loop stops once more than LargestFile bytes are held, so an oversized input is detected
    // without reading it to the end.
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0 && bytes.size() <= LargestFile)
        bytes.append(buffer, n);
    const bool failed = std::ferror(in) != 0;
    // errno is taken before fclose, which could overwrite it.
    const int error = errno;
    // Standard input stays open; only a file this function opened is closed.
    if (!standardInput) std::fclose(in);
    const std::string name = standardInput ? "standard input" : path;
    if (failed) throw ToolError(ExitUsage, "cannot read " + name + " (" + std::strerror(error) + ")");
    if (bytes.size() > LargestFile)
        Invalid(name, 0, "more than 64 KiB: not a configuration file");
    const files::StrictReading reading = files::ReadStrictConfigFile(bytes);
    if (const auto* problem = std::get_if<files::ConfigFileProblem>(&reading)) Invalid(name, problem->line, problem->what);
    // The digest is of the exact bytes read, so it identifies the file as given.
    return {name, platform::Sha256Hex(bytes), std::get<files::StrictConfigFile>(reading)};
}

void CheckAgainstTransmitter(const ConfigSource& source, float nominalRange) {
    // Threshold limits need the transmitter's nominal range, which the file does not hold, so this
    // check is kept apart from ReadConfigSource.
    if (const auto problem = files::CheckThresholdLimits(source.file, nominalRange))
        Invalid(source.name, problem->line, problem->what);
}

std::vector<FieldDifference> Compare(const files::StrictConfigFile& file, const device::DeviceConfiguration& device,
                                     const DisplayUnit& unit) {
    device::DeviceConfiguration wanted;  // the file's fields as a configuration
    wanted.specificGravity = file.specificGravity;
    wanted.outputs = file.outputs;
    std::vector<FieldDifference> differences;
    for (const config::ConfigurationField& field : config::ConfigurationFields) {
        if (files::ConfigFileLine(field) == 0) continue;  // no file holds it: the nominal range
        const float want = config::FieldValue(field, wanted), have = config::FieldValue(field, device);
        // Fields equal by SameFieldValue produce no difference; the rest are formatted by the
        // field's unit.
        if (config::SameFieldValue(want, have)) continue;
        const std::string name(field.name);
        switch (field.unit) {
            case config::FieldUnit::Density:
                // Gravity is shown as exact text, and the transmitter side reads "erased" when its
                // gravity is erased.
                differences.push_back({name, ExactText(want), device.specificGravityErased ? "erased" : ExactText(have),
                                       want, have, FieldDifference::Gravity});
                break;
            case config::FieldUnit::Pressure:
                differences.push_back({name, ShowBoth(want, have, unit), ShowBoth(have, want, unit), want, have,
                                       FieldDifference::Threshold});
                break;
            case config::FieldUnit::Mode:
                differences.push_back({name, ModeName(static_cast<int>(want)), ModeName(static_cast<int>(have)), want,
                                       have, FieldDifference::Mode});
                break;
        }
    }
    return differences;
}

}  // namespace ctl
