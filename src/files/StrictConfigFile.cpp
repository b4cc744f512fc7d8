#include "files/StrictConfigFile.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "config/ConfigurationFields.h"
#include "config/OutputMode.h"
#include "files/ConfigFile.h"
#include "platform/NumberText.h"

namespace files {
namespace {

// A file has exactly this many lines: fewer is an early end, and lines after them are accepted
// only when empty.
constexpr size_t LineCount = 15;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// digits [sep digits], at least one digit in all; returns the position after them.
size_t SkipDecimal(std::string_view s, size_t at, std::string_view separators) {
    const size_t start = at;
    while (at < s.size() && IsDigit(s[at])) ++at;
    // Counts digits on both sides of the separator, so "5", "5." and ".5" pass while "" and "."
    // return npos; for ".5" the count is 0 before and 1 after, and the result is 2.
    size_t digits = at - start;
    // Only one separator is consumed; a second one stays at the returned position, and the callers
    // then find it short of the text's end.
    if (at < s.size() && separators.find(s[at]) != std::string_view::npos) {
        const size_t fraction = ++at;
        while (at < s.size() && IsDigit(s[at])) ++at;
        digits += at - fraction;
    }
    return digits == 0 ? std::string_view::npos : at;
}

// Optional "-", digits, optional "." and digits, optional exponent: nothing else.
bool IsThresholdText(std::string_view s) {
    // A leading minus is skipped; a plus sign is not, so "+5" is refused.
    size_t at = !s.empty() && s[0] == '-' ? 1 : 0;
    at = SkipDecimal(s, at, ".");
    if (at == std::string_view::npos) return false;
    // An exponent needs at least one digit: "1.5E-3" passes, "1e" and "1e+" fail.
    if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
        ++at;
        if (at < s.size() && (s[at] == '-' || s[at] == '+')) ++at;
        const size_t digits = at;
        while (at < s.size() && IsDigit(s[at])) ++at;
        if (at == digits) return false;
    }
    // Anything left over, such as a comma, a blank or a second point, refuses the text.
    return at == s.size();
}

// Commas become points, so the gravity's "998,5" reads as 998.5. from_chars reads the "C" format
// whatever the locale, must take the whole text, and an out-of-range or non-finite result gives
// nothing.
std::optional<double> ToDouble(std::string text) {
    for (char& c : text)
        if (c == ',') c = '.';
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// What a line holds, for a message: quoted, shortened, control bytes as \xNN.
std::string Quoted(std::string_view line) {
    // At most 40 bytes are shown; a longer line gets "..." before the closing quote.
    constexpr size_t Longest = 40;
    std::string out = "\"";
    for (size_t i = 0; i < line.size() && i < Longest; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        // Control bytes and DEL appear as \xNN, so a stray CR or tab is visible in the message;
        // bytes from 128 up are copied as they are.
        if (c < 32 || c == 127) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + (line.size() > Longest ? "...\"" : "\"");
}

// An empty line has nothing to quote, so it is named in words.
std::string Found(std::string_view line) { return line.empty() ? "an empty line" : Quoted(line); }

// The file split into whole lines: CR LF or LF, trailing blanks and tabs cut after line 1.
std::vector<std::string_view> Lines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    size_t at = 0;
    // A last line without LF is still taken, and a final LF adds no empty line: "a\r\nb\n" gives
    // "a" and "b", while "a\n\n" gives "a" and "".
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        const size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(at, end - at);
        // Only the one CR right before the LF is removed.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The header must stand exactly as written; blanks after a value change nothing.
        while (!lines.empty() && !line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        lines.push_back(line);
        at = next;
    }
    return lines;
}

// Runs before the split, so a file in another encoding gets a message naming it rather than a
// bad-header message.
std::optional<ConfigFileProblem> Encoding(std::string_view bytes) {
    auto startsWith = [bytes](std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; };
    if (startsWith("\xEF\xBB\xBF"))
        return ConfigFileProblem{1, "the file begins with a UTF-8 byte-order mark; save it without one (plain "
                                    "ASCII text, as kd4410 writes it)"};
    if (startsWith("\xFF\xFE") || startsWith("\xFE\xFF") ||
        (bytes.size() >= 2 && (bytes[0] == '\0' || bytes[1] == '\0')))
        return ConfigFileProblem{1, "the file is UTF-16 text; save it as plain ASCII text, as kd4410 writes it"};
    if (bytes.find('\0') != std::string_view::npos) return ConfigFileProblem{0, "the file holds NUL bytes: not a text file"};
    return std::nullopt;
}

// Outputs are numbered from 1 in messages: index 0 is "output 1".
std::string OutputName(size_t i) { return "output " + std::to_string(i + 1); }

}  // namespace

StrictReading ReadStrictConfigFile(std::string_view bytes) {
    if (auto problem = Encoding(bytes)) return *problem;
    const std::vector<std::string_view> lines = Lines(bytes);
    // The line list is empty only for empty bytes, which Found then reports as an empty line.
    if (lines.empty() || lines[0] != ConfigFileHeader)
        return ConfigFileProblem{1, "not a configuration file: expected \"" + std::string(ConfigFileHeader) +
                                        "\", found " + Found(lines.empty() ? std::string_view() : lines[0])};
    if (lines.size() < LineCount)
        return ConfigFileProblem{static_cast<int>(lines.size()) + 1,
                                 "the file ends early: a configuration file has 15 lines"};
    for (size_t extra = LineCount; extra < lines.size(); ++extra)
        if (!lines[extra].empty())
            return ConfigFileProblem{static_cast<int>(extra) + 1,
                                     "expected the end of the file after line 15, found " + Found(lines[extra])};

    StrictConfigFile file;
    // An exact match, so "P" or "pressure" is refused.
    if (lines[1] != "p" && lines[1] != "h")
        return ConfigFileProblem{2, "expected the measurement type p or h, found " + Found(lines[1])};
    file.pressureType = lines[1] == "p";

    const std::string_view gravityText = lines[2];
    const size_t afterSign = !gravityText.empty() && gravityText[0] == '-' ? 1 : 0;
    // The gravity takes a point or a comma but no exponent; a leading minus passes the shape check
    // and is left to the range check.
    const std::optional<double> gravity =
        SkipDecimal(gravityText, afterSign, ".,") == gravityText.size() ? ToDouble(std::string(gravityText))
                                                                         : std::nullopt;
    if (!gravity)
        return ConfigFileProblem{3, "expected the specific gravity in kg/m3 (digits with at most one decimal "
                                    "point or comma, such as 998.5), found " + Found(gravityText)};
    // Both bounds are inclusive; the check runs on the double before it is narrowed to float.
    if (!(*gravity >= device::MinSpecificGravity && *gravity <= device::MaxSpecificGravity))
        return ConfigFileProblem{3, "specific gravity " + std::string(gravityText) +
                                        " is outside 10..100000 kg/m3"};
    file.specificGravity = static_cast<float>(*gravity);

    // SetFieldValue puts each value where the field table places it; only the outputs are copied
    // out at the end.
    device::DeviceConfiguration read;  // the file's fields, set one by one in the file's order
    for (int line = ConfigFileReading::HigherLine(0); line <= static_cast<int>(LineCount); ++line) {
        const config::ConfigurationField& field = *ConfigFileField(line);
        const std::string_view text = lines[static_cast<size_t>(line - 1)];
        const std::string name(field.name);
        if (field.unit == config::FieldUnit::Mode) {
            // Exactly one digit below OutputModeCount: "01", " 1" (leading blanks are kept by
            // Lines) and "1.0" are refused.
            if (text.size() != 1 || text[0] < '0' || text[0] >= '0' + config::OutputModeCount)
                return ConfigFileProblem{line, "expected the " + name + ", a whole number 0..4, found " + Found(text)};
            config::SetFieldValue(field, read, static_cast<float>(text[0] - '0'));
        } else {
            const std::optional<double> value = IsThresholdText(text) ? ToDouble(std::string(text)) : std::nullopt;
            if (!value)
                return ConfigFileProblem{line, "expected the " + name + " in Pa as a decimal number with a point "
                                               "(such as 20000.000000), found " + Found(text)};
            // A double beyond the largest float would turn to infinity when narrowed; 1e39, for
            // example, is refused here.
            if (std::fabs(*value) > std::numeric_limits<float>::max())
                return ConfigFileProblem{line, name + " " + std::string(text) + " Pa is too large for the transmitter"};
            config::SetFieldValue(field, read, static_cast<float>(*value));
        }
        // An output's last line read: its two values are checked against each other.
        const size_t i = field.output;
        // The pair is checked only once the output's mode line is read, when both its values are
        // set; the problem is reported on the lower line.
        if (line != ConfigFileReading::ModeLine(i)) continue;
        const device::OutputRecord& r = read.outputs[i];
        // Equal values pass.
        if (r.lower > r.higher)
            return ConfigFileProblem{ConfigFileReading::LowerLine(i),
                                     OutputName(i) + ": lower value " + platform::ShortestText(r.lower) +
                                         " Pa is above its higher value " + platform::ShortestText(r.higher) + " Pa"};
    }
    file.outputs = read.outputs;
    return file;
}

std::optional<ConfigFileProblem> CheckThresholdLimits(const StrictConfigFile& file, float nominalRange) {
    // Written as !(> 0), so a NaN range is refused too; this problem belongs to no line (0).
    if (!(nominalRange > 0) || !std::isfinite(nominalRange))
        return ConfigFileProblem{0, "the transmitter's nominal range (" + platform::ShortestText(nominalRange) +
                                        " Pa) is not a positive number, so the thresholds cannot be checked"};
    // The window's limits after a read: the lowest kept as a float, the highest with 1 % over.
    const float lowest = static_cast<float>(-0.1 * nominalRange);
    // Stays a double; a range of 20000 gives 20200, and the float higher value is widened for the
    // comparison.
    const double highest = static_cast<double>(nominalRange) * 1.01;
    const std::string range = " Pa, the transmitter's nominal range being " + platform::ShortestText(nominalRange) + " Pa";
    // Outputs in order, the lower value before the higher; the first breach found is returned.
    for (size_t i = 0; i < device::OutputCount; ++i) {
        const device::OutputRecord& r = file.outputs[i];
        if (r.lower < lowest)
            return ConfigFileProblem{ConfigFileReading::LowerLine(i),
                                     OutputName(i) + " lower value " + platform::ShortestText(r.lower) +
                                         " Pa is below the lowest allowed, " + platform::ShortestText(lowest) + range};
        if (r.higher > highest)
            return ConfigFileProblem{ConfigFileReading::HigherLine(i),
                                     OutputName(i) + " higher value " + platform::ShortestText(r.higher) +
                                         " Pa is above the highest allowed, " +
                                         platform::ShortestText(static_cast<float>(highest)) + range};
    }
    return std::nullopt;
}

}  // namespace files
