// The commands that only read: list, info, read and diff, and what the reports of all share.
#include "ctl/TransmitterCommands.h"

#include <cstdlib>
#include <memory>
#include <ostream>

#include "platform/CheckedArithmetic.h"
#include "config/Units.h"
#include "device/Zero.h"
#include "ctl/ToolError.h"
#include "ctl/Values.h"
#include "files/ConfigFile.h"
#include "history/Steps.h"
#include "platform/AtomicFile.h"
#include "platform/Text.h"
#include "device/Transmitter.h"

namespace ctl {
namespace {

std::string Replace(std::string text, const std::string& what, const std::string& with) {
    // The search resumes after the inserted text, so a replacement that contains what is not
    // replaced again; for example "cfg-{serial}.txt" with serial 123 gives "cfg-123.txt".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// The gravity matters only for length units, whose factor is derived from it.
DisplayUnit UnitFor(const Options& o, float gravity) { return MakeUnit(o.unit, gravity); }

nlohmann::json OutputsJson(const device::DeviceConfiguration& c, const DisplayUnit& unit) {
    nlohmann::json outputs = nlohmann::json::array();
    // Outputs are numbered from 1 in the JSON, and each threshold is given both in Pa and in the
    // chosen unit.
    for (size_t i = 0; i < device::OutputCount; ++i) {
        const device::OutputRecord& r = c.outputs[i];
        outputs.push_back({{"output", i + 1},
                           {"mode", r.mode},
                           {"mode_name", ModeName(r.mode)},
                           {"lower_pa", JsonNumber(r.lower)},
                           {"higher_pa", JsonNumber(r.higher)},
                           {"lower", ShownNumber(r.lower, unit)},
                           {"higher", ShownNumber(r.higher, unit)}});
    }
    return outputs;
}

}  // namespace

nlohmann::json ConfigurationJson(const device::DeviceConfiguration& c, const DisplayUnit& unit) {
    nlohmann::json j;
    j["unit"] = unit.text;
    j["nominal_range_pa"] = JsonNumber(c.nominalRange);
    j["nominal_range"] = ShownNumber(c.nominalRange, unit);
    // An erased gravity becomes JSON null rather than a number.
    j["specific_gravity"] = c.specificGravityErased ? nlohmann::json() : JsonNumber(c.specificGravity);
    j["outputs"] = OutputsJson(c, unit);
    j["erased"] = ErasedFields(c);
    return j;
}

nlohmann::json DifferencesJson(const std::vector<FieldDifference>& differences, const DisplayUnit& unit) {
    nlohmann::json list = nlohmann::json::array();
    for (const FieldDifference& d : differences) {
        nlohmann::json entry = {{"field", d.field}};
        // Only thresholds are pressures, so only they get values in the unit beside Pa; gravity
        // and mode differences keep their plain numbers.
        if (d.kind == FieldDifference::Threshold) {
            entry["file_pa"] = JsonNumber(d.expectedValue);
            entry["transmitter_pa"] = JsonNumber(d.actualValue);
            entry["file"] = ShownNumber(d.expectedValue, unit);
            entry["transmitter"] = ShownNumber(d.actualValue, unit);
        } else {
            entry["file"] = JsonNumber(d.expectedValue);
            entry["transmitter"] = JsonNumber(d.actualValue);
        }
        list.push_back(entry);
    }
    return list;
}

std::string Who(const Target& t) { return "transmitter " + std::to_string(t.serial); }

std::string GravityText(const device::DeviceConfiguration& c) {
    return c.specificGravityErased ? "erased" : ExactText(c.specificGravity) + " kg/m3";
}

namespace {

void ConfigurationTable(std::ostream& out, const device::DeviceConfiguration& c, const DisplayUnit& unit) {
    out << "nominal range     " << Show(c.nominalRange, unit) << "\n";
    out << "specific gravity  " << GravityText(c);
    // An out-of-range gravity is still shown as read, with a note added after it.
    if (!device::IsValidSpecificGravity(c.specificGravity)) out << " (out of range: the window takes 1000)";
    out << "\n";
    out << "output  mode           lower          higher\n";
    for (size_t i = 0; i < device::OutputCount; ++i) {
        const device::OutputRecord& r = c.outputs[i];
        char line[160];
        // Padded columns keep the table aligned, and output numbers start at 1.
        std::snprintf(line, sizeof line, "%-7zu %-14s %-14s %s\n", i + 1, ModeName(r.mode).c_str(),
                      Show(r.lower, unit).c_str(), Show(r.higher, unit).c_str());
        out << line;
    }
}

}  // namespace

device::DeviceConfiguration ReadWhole(Session& session, const Target& target, const std::string& purpose,
                                      bool verifying, std::string* failedStep) {
    // The collector is what ReadStepName inspects after a failure to name the step the read had
    // reached.
    auto image = std::make_unique<device::EepromImage>();
    device::ConfigurationCollector collector;
    try {
        session.transmitter().ReadConfiguration(target.index, *image, collector);
    } catch (const device::DeviceError& e) {
        // The step is named from what the collector gathered before the failure, so the message
        // and failedStep both point at the field reached.
        const std::string where = history::ReadStepName(collector);
        if (failedStep) *failedStep = purpose + ": " + where;
        // When verifying, the message adds that the field reached and those after it were not
        // checked; every failure here ends with exit 4.
        throw ToolError(ExitNoAnswer, Who(target) + ": " + purpose + " stopped at " + where + " (" + e.what() + ")" +
                                        (verifying ? ": " + where + " and the fields after it not verified" : "") +
                                        "; check the cable and retry");
    }
    return collector.configuration;
}

int ListCommand(Session& session, const Options& options, std::ostream& out) {
    const uint32_t count = session.Count();
    nlohmann::json list = nlohmann::json::array();
    int exit = ExitSuccess;
    // Each index is tried on its own: a failure is recorded in its entry and the loop goes on,
    // with the exit code becoming the highest seen.
    for (uint32_t i = 0; i < count; ++i) {
        nlohmann::json entry = {{"index", i}, {"ok", true}, {"error", nullptr}};
        try {
            const Target t = session.Connect(i);
            entry["serial"] = t.serial;
            // Text lines give the index and serial; a failed index shows "-" and the error
            // instead.
            if (!options.json) out << i << " " << t.serial << "\n";
        } catch (const ToolError& e) {
            entry["serial"] = nullptr;
            entry["ok"] = false;
            entry["error"] = e.what();
            if (!options.json) out << i << " - (" << e.what() << ")\n";
            exit = std::max(exit, e.exitCode());
        }
        list.push_back(entry);
    }
    if (options.json) out << list.dump(2) << "\n";
    // An empty JSON list says "none attached" on stdout; the exit code says it too.
    if (count == 0) {
        // With no transmitter, JSON output has already printed an empty list and returns exit 3;
        // text output raises exit 3 with a hint instead.
        if (options.json) return ExitNoAccess;
        throw ToolError(ExitNoAccess, "no transmitter is attached (or this user may not open it: README \"USB access\")");
    }
    return exit;
}

int InfoCommand(Session& session, const Target& target, const Options& options, Report& report) {
    // The configuration is read first; the zero offset and live value are then read separately,
    // and a failure of either ends with exit 4.
    const device::DeviceConfiguration c = ReadWhole(session, target, "the read");
    float offset = 0, value = 0;
    try {
        offset = session.transmitter().ReadZeroOffset();
        value = session.transmitter().ReadLiveValue();
    } catch (const device::DeviceError& e) {
        throw ToolError(ExitNoAnswer, Who(target) + ": the zero offset or live value did not come (" +
                                        std::string(e.what()) + ")");
    }
    // The unit comes from the transmitter's own gravity, so length units follow what it holds.
    const DisplayUnit unit = UnitFor(options, c.specificGravity);
    if (options.json) {
        report.json = {{"unit", unit.text},
                       {"nominal_range_pa", JsonNumber(c.nominalRange)},
                       {"specific_gravity", c.specificGravityErased ? nlohmann::json() : JsonNumber(c.specificGravity)},
                       {"zero_offset_pa", JsonNumber(offset)}, {"value_pa", JsonNumber(value)},
                       {"nominal_range", ShownNumber(c.nominalRange, unit)}, {"zero_offset", ShownNumber(offset, unit)},
                       {"value", ShownNumber(value, unit)}};
        return ExitSuccess;
    }
    // Text output starts with the serial number, which the JSON leaves out.
    report.out << "serial number     " << target.serial << "\n"
               << "nominal range     " << Show(c.nominalRange, unit) << "\n"
               << "specific gravity  " << GravityText(c) << "\n"
               << "zero offset       " << Show(offset, unit) << "\n"
               << "live value        " << Show(value, unit) << "\n";
    return ExitSuccess;
}

int ReadCommand(Session& session, const Target& target, const Options& options, Report& report) {
    // failedStep is handed over so that a failed read still leaves its step in the history record.
    const device::DeviceConfiguration c = ReadWhole(session, target, "the read", false, &report.record.failedStep);
    // A read changes nothing, so the configuration found and the one left are the same.
    report.record.asFound = report.record.asLeft = c;
    const DisplayUnit unit = UnitFor(options, c.specificGravity);
    if (!options.output.empty()) {
        const std::string path = Replace(options.output, "{serial}", std::to_string(target.serial));
        // A file is refused when any output field is erased; two erased fields a and b, for
        // example, give "a, b are erased".
        if (const std::vector<std::string> erased = ErasedFields(c); !erased.empty()) {
            std::string fields;
            for (const std::string& f : erased) fields += (fields.empty() ? "" : ", ") + f;
            throw ToolError(ExitDevice, Who(target) + ": " + fields + (erased.size() == 1 ? " is" : " are") +
                                            " erased; no file written (write a configuration first)");
        }
        // An options.type of "height" makes the file a height file rather than a pressure one; a
        // failed write ends with exit 2.
        if (!platform::WriteFileAtomically(path, files::FormatConfigFile(ToFileContent(c, options.type == "height"))))
            throw ToolError(ExitUsage, "cannot write " + path + "; check the folder, its permissions and the free space");
        // The warning follows the write because ToFileContent replaces an out-of-range gravity
        // with the default.
        if (!device::IsValidSpecificGravity(c.specificGravity))
            report.warnings.push_back(Who(target) + ": specific gravity " + GravityText(c) +
                                      " is out of range; the file holds 1000, as the window would");
        if (options.json) report.json = {{"file", path}};
        else report.out << Who(target) << ": configuration written to " << path << "\n";
        return ExitSuccess;
    }
    // Without -o the configuration goes to the report, either as JSON or as a table.
    if (options.json) {
        report.json = ConfigurationJson(c, unit);
        return ExitSuccess;
    }
    report.out << "serial number     " << target.serial << "\n";
    ConfigurationTable(report.out, c, unit);
    return ExitSuccess;
}

int DiffCommand(Session& session, const Target& target, const Options& options, const ConfigSource& source,
                Report& report) {
    const device::DeviceConfiguration c = ReadWhole(session, target, "the read");
    const DisplayUnit unit = UnitFor(options, c.specificGravity);
    // Differences are taken with the file as the expected side and the transmitter as the actual
    // side.
    const std::vector<FieldDifference> differences = Compare(source.file, c, unit);
    if (options.json) {
        report.json = {{"file", source.name}, {"sha256", source.sha256}, {"equal", differences.empty()},
                       {"unit", unit.text}, {"differences", DifferencesJson(differences, unit)}};
    } else {
        for (const FieldDifference& d : differences)
            report.out << d.field << ": file " << d.expected << ", transmitter " << d.actual << "\n";
        // Agreement is stated only when there are no differences; otherwise each differing field
        // gets one line.
        if (differences.empty()) report.out << Who(target) << " holds " << source.name << "\n";
    }
    // Any difference gives exit 1, so a script can test the exit code alone.
    return differences.empty() ? ExitSuccess : ExitDevice;
}

}  // namespace ctl
