/*
 * Prints history records as they arrive, in one of three formats: a text line, a CSV row under a
 * fixed header, or an element of a JSON array. Values are shown in the display unit named at
 * construction, derived per record from its specific gravity. ChangesText turns a record's before
 * and after configurations and zero offsets into one summary, which both the line and the CSV
 * formats use. The constructor writes the CSV header or the opening bracket, Add writes one
 * record, and Finish must come last to close the JSON array.
 */
#include "ctl/HistoryListing.h"

#include <ostream>

#include "ctl/Values.h"
#include "history/Changes.h"
#include "history/RecordJson.h"

namespace ctl {
namespace {

// An absent value becomes an empty CSV field rather than a number.
std::string Optional(const std::optional<float>& value) { return value ? ExactText(*value) : ""; }

std::string FieldText(const history::Field& field, const DisplayUnit& unit) {
    switch (field.kind) {
        case history::FieldKind::Pressure: return Show(field.value, unit);
        case history::FieldKind::Gravity: return ExactText(field.value) + " kg/m3";
        // A mode field holds the mode's number as its value, so it is cast back to int to get the
        // name.
        case history::FieldKind::Mode: return ModeName(static_cast<int>(field.value));
    }
    // Reached only for a kind not listed above, and gives an empty text.
    return {};
}

// What the record changed, in the unit chosen: "output 1 lower value 0.000 kPa -> 10.000 kPa; ...".
std::string ChangesText(const history::Record& r, const std::string& unitName) {
    std::string text;
    const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
    // Four cases: found and left give their differences; left alone means the state before is
    // unknown; found with toWrite but no left lists what the write was meant to change; any other
    // record adds nothing here.
    if (r.asFound && r.asLeft) {
        const DisplayUnit unit = MakeUnit(unitName, r.asLeft->specificGravity);
        for (const history::FieldChange& c : history::Changes(*r.asFound, *r.asLeft))
            add(c.found.name + " " + FieldText(c.found, unit) + " -> " + FieldText(c.left, unit));
        // A write whose found and left agree still says so, where other operations with no
        // difference add nothing.
        if (text.empty() && r.operation == history::Operation::Write) add("nothing changed");
    } else if (r.asLeft && !r.asFound) {
        add("as found unknown");
    } else if (r.asFound && r.toWrite) {  // a write whose outcome is not known: what it was to change
        const DisplayUnit unit = MakeUnit(unitName, r.toWrite->specificGravity);
        for (const history::FieldChange& c : history::Changes(*r.asFound, *r.toWrite))
            add("to write " + c.found.name + " " + FieldText(c.found, unit) + " -> " + FieldText(c.left, unit));
    }
    if (r.zeroOffsetBefore || r.zeroOffsetAfter) {
        // Without asLeft, the unit is derived with 1000 as the specific gravity.
        const DisplayUnit unit = MakeUnit(unitName, r.asLeft ? r.asLeft->specificGravity : 1000.0f);
        std::string zero = "zero offset " + (r.zeroOffsetBefore ? Show(*r.zeroOffsetBefore, unit) : "unknown") +
                           " -> " + (r.zeroOffsetAfter ? Show(*r.zeroOffsetAfter, unit) : "unknown");
        if (r.zeroError) zero += ", zero error " + Show(*r.zeroError, unit);
        add(zero);
    }
    return text;
}

std::string Csv(const std::string& field) {
    // A field is quoted only when it holds a comma, quote, newline or carriage return, and inner
    // quotes are doubled, so a"b,c becomes "a""b,c".
    if (field.find_first_of(",\"\n\r") == std::string::npos) return field;
    std::string quoted = "\"";
    for (char c : field) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}
}  // namespace

std::string HistoryLine(const history::Record& r, const std::string& unit) {
    std::string line = history::ShortTime(r.timeUtcMs, r.utcOffsetMinutes) + "  " +
                       (r.serial ? std::to_string(*r.serial) : "-") + "  " + history::OperationName(r.operation) +
                       "  " + history::ResultName(r.result);
    if (!r.failedStep.empty()) line += " at " + r.failedStep;
    if (!r.tag.empty()) line += "  tag " + r.tag;
    line += "  " + r.user + "@" + r.host + "  " + r.program + " " + r.version;
    if (!r.fileName.empty()) line += "  " + r.fileName;
    const std::string changes = ChangesText(r, unit);
    if (!changes.empty()) line += "  | " + changes;
    if (!r.note.empty()) line += "  | note: " + r.note;
    return line;
}

HistoryListing::HistoryListing(std::ostream& out, ListingFormat format, std::string unit)
    : out_(out), format_(format), unit_(std::move(unit)) {
    // The header's 19 columns are in the same order as the fields Add writes.
    if (format_ == ListingFormat::Csv)
        out_ << "time,serial,usb_index,operation,result,failed_step,tag,note,user,host,program,version,file,"
                "file_sha256,zero_offset_before_pa,zero_offset_after_pa,zero_error_pa,live_value_pa,changes\n";
    if (format_ == ListingFormat::Json) out_ << "[";
}

void HistoryListing::Add(const history::Record& r) {
    switch (format_) {
        case ListingFormat::Lines: out_ << HistoryLine(r, unit_) << "\n"; break;
        case ListingFormat::Json: {
            nlohmann::json j = history::RecordToJson(r);
            // Each element starts on its own line, with a comma before every one but the first;
            // the replace handler keeps dump from throwing on text that is not valid UTF-8.
            out_ << (first_ ? "\n" : ",\n") << j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
            break;
        }
        case ListingFormat::Csv: {
            const std::string fields[] = {history::IsoTime(r.timeUtcMs, r.utcOffsetMinutes),
                                          r.serial ? std::to_string(*r.serial) : "",
                                          std::to_string(r.usbIndex),
                                          history::OperationName(r.operation),
                                          history::ResultName(r.result),
                                          r.failedStep, r.tag, r.note, r.user, r.host, r.program, r.version,
                                          r.fileName, r.fileSha256,
                                          Optional(r.zeroOffsetBefore), Optional(r.zeroOffsetAfter),
                                          Optional(r.zeroError), Optional(r.liveValue), ChangesText(r, unit_)};
            std::string line;
            for (const std::string& f : fields) line += (line.empty() ? "" : ",") + Csv(f);
            out_ << line << "\n";
            break;
        }
    }
    // Set for every format, but only the JSON output reads it.
    first_ = false;
}

void HistoryListing::Finish() {
    // An empty listing prints "[]"; otherwise a newline follows the last element before the
    // closing bracket.
    if (format_ == ListingFormat::Json) out_ << (first_ ? "]\n" : "\n]\n");
}

}  // namespace ctl
