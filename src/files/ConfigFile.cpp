#include "files/ConfigFile.h"

#include <optional>

#include "platform/CheckedArithmetic.h"
#include "files/ParseNumber.h"
#include "platform/NumberText.h"
#include "platform/RawFile.h"
#include "platform/Text.h"

namespace files {
namespace {

constexpr size_t MaxLineCharacters = 99;
constexpr size_t LineCount = 15;

// Lines as a text-mode stream gives them: CR LF read as LF, at most 99 characters a read,
// the line feed included.
class LineReader {
public:
    explicit LineReader(std::string_view bytes) : bytes_(bytes) {}
    std::optional<std::string> Next() {
        // Returns nothing only at the end of the input, so a final line without a line feed is
        // still returned.
        if (at_ >= bytes_.size()) return std::nullopt;
        std::string line;
        // A long line comes back in pieces. For example, 150 characters and an LF come back as 99
        // characters, then as 51 characters plus the LF.
        while (at_ < bytes_.size() && line.size() < MaxLineCharacters) {
            char c = bytes_[at_++];
            // Only a CR directly followed by LF is folded; a lone CR stays in the line.
            if (c == '\r' && at_ < bytes_.size() && bytes_[at_] == '\n') c = bytes_[at_++];
            line.push_back(c);
            if (c == '\n') break;
        }
        return line;
    }

private:
    std::string_view bytes_;
    size_t at_ = 0;
};

std::u16string Cut(const std::string& line) {
    size_t end = line.size();
    while (end > 0 && static_cast<unsigned char>(line[end - 1]) <= 32) --end;
    return platform::FromUtf8(std::string_view(line).substr(0, end));
}

}  // namespace

std::string FormatConfigFile(const ConfigFileContent& c) {
    std::string out;
    auto line = [&out](std::string_view text) {
        out += text;
        out += "\r\n";
    };
    line(ConfigFileHeader);
    line(c.pressureType ? "p" : "h");
    line(platform::ToUtf8(c.specificGravityText));
    for (int number = ConfigFileReading::HigherLine(0); number <= static_cast<int>(LineCount); ++number) {
        const config::ConfigurationField& field = *ConfigFileField(number);
        switch (field.part) {
            case config::FieldPart::Higher: line(platform::FormatFixed(c.higher[field.output], 6)); break;
            case config::FieldPart::Lower: line(platform::FormatFixed(c.lower[field.output], 6)); break;
            // Any part other than Higher or Lower is written as the mode integer.
            default: line(platform::FormatInt(c.mode[field.output]));
        }
    }
    return out;
}

ConfigFileReading ReadConfigFile(std::string_view bytes) {
    ConfigFileReading reading;
    ConfigFileContent& c = reading.content;
    LineReader reader(bytes);
    const auto header = reader.Next();
    // The header must match exactly. A CR LF ending also passes because LineReader folds it.
    // Otherwise nothing is taken and complete stays false.
    if (!header || *header != std::string(ConfigFileHeader) + "\n") return reading;
    try {
        for (int number = 2; number <= static_cast<int>(LineCount); ++number) {
            const auto raw = reader.Next();
            if (!raw) return reading;  // the file ends early
            const std::u16string line = Cut(*raw);
            if (number == 2) {
                // Anything except exactly p, including an empty line, reads as false.
                c.pressureType = line == u"p";
            } else if (number == 3) {
                // Kept as text reformatted from the parsed number, with no range check here.
                c.specificGravityText = platform::FormatGeneral(ParseNumber(line));
            } else {
                const config::ConfigurationField& field = *ConfigFileField(number);
                switch (field.part) {
                    case config::FieldPart::Higher:
                        c.higher[field.output] = platform::CheckedToFloat(ParseNumber(line));
                        break;
                    case config::FieldPart::Lower:
                        c.lower[field.output] = platform::CheckedToFloat(ParseNumber(line));
                        break;
                    default:
                        // A mode that is not an integer ends the read, keeping the lines before
                        // it.
                        if (!platform::TryTextToInt(line, c.mode[field.output])) return reading;
                }
            }
            // Set only after the value is stored, so it names the last line whose value is in
            // content.
            reading.lastLineTaken = number;
        }
    } catch (const platform::ArithmeticError&) {
        return reading;
    }
    reading.complete = true;
    return reading;
}

std::optional<std::string> ReadConfigFileBeginning(const std::string& path) {
    // Only a regular file, and a fifo without a writer never makes the read wait for one.
    std::string bytes;
    // At most ConfigFileReadLimit bytes are read, and any failure gives nothing.
    if (!platform::ReadFileBeginning(path, ConfigFileReadLimit, bytes)) return std::nullopt;
    return bytes;
}

}  // namespace files
