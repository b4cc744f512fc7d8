/*
 * Maps Records to and from rows of kd4410_records. For writing, RowJson turns each record into a
 * JSON object whose keys match the column list of Inserted, so one INSERT reads a whole batch
 * through jsonb_to_recordset. For reading, Selected lists the columns in the order of the Column
 * enum, and RecordFromRow reads them by those indexes, throwing on any value it cannot parse.
 * Times travel as milliseconds and floats as text, so values read back as written, including NaN,
 * the infinities and negative zero.
 */
#include "history/PlantRows.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "history/RecordJson.h"

namespace history {

std::string TimeFromMilliseconds(const std::string& ms) {
    // Whole seconds and the milliseconds apart: integer arithmetic, no rounding of a double.
    return "(to_timestamp((" + ms + ") / 1000) + ((" + ms + ") % 1000) * interval '1 millisecond')";
}

namespace {

// A timestamptz column as milliseconds since 1970 (the epoch is exact: numeric).
std::string Milliseconds(const std::string& column) {
    // Rounded, then cast, so a time reads back as a whole number of milliseconds.
    return "round(extract(epoch FROM " + column + ") * 1000)::bigint";
}

// The order of both lists and of Column.
const std::string Columns =
    "uid, time_utc, utc_offset_min, user_name, host, program, version, serial, usb_index, tag, note, operation, "
    "result, failed_step, phase, refers_to, old_tag, old_note, as_found, as_found_time, to_write, as_left, "
    "zero_offset_before, zero_offset_after, zero_offset_to_write, zero_error, live_value, file_name, file_sha256, "
    "previous_hash, hash";
// Each value is the index of its column in Selected and so in the result, so the order must stay
// in step with Columns.
enum Column {
    Uid, TimeUtc, UtcOffset, User, Host, Program, Version, Serial, UsbIndex, Tag, Note, OperationColumn,
    ResultColumn, FailedStep, PhaseColumn, RefersTo, OldTag, OldNote, AsFound, AsFoundTime, ToWrite, AsLeft,
    ZeroOffsetBefore, ZeroOffsetAfter, ZeroOffsetToWrite, ZeroError, LiveValue, FileName, FileSha256,
    PreviousHash, Hash
};

const std::string Selected =
    "uid, " + Milliseconds("time_utc") + ", utc_offset_min, user_name, host, program, version, serial, usb_index, "
    "tag, note, operation, result, failed_step, phase, refers_to, old_tag, old_note, as_found, " +
    Milliseconds("as_found_time") + ", to_write, as_left, zero_offset_before, zero_offset_after, "
    "zero_offset_to_write, zero_error, live_value, file_name, file_sha256, previous_hash, hash";

// Floats arrive as text and are cast to real, so that "NaN" and "Infinity" reach the column; a uid
// already stored is left untouched.
const std::string Inserted =
    "INSERT INTO kd4410_records (" + Columns + ") SELECT uid, " + TimeFromMilliseconds("time_utc_ms") +
    ", utc_offset_min, user_name, host, program, version, serial, usb_index, tag, note, operation, result, "
    "failed_step, phase, refers_to, old_tag, old_note, as_found, " + TimeFromMilliseconds("as_found_time_ms") +
    ", to_write, as_left, zero_offset_before::real, zero_offset_after::real, zero_offset_to_write::real, "
    "zero_error::real, live_value::real, file_name, file_sha256, previous_hash, hash "
    "FROM jsonb_to_recordset($1::jsonb) AS r(uid text, time_utc_ms bigint, utc_offset_min integer, "
    "user_name text, host text, program text, version text, serial integer, usb_index bigint, tag text, note text, "
    "operation text, result text, failed_step text, phase text, refers_to text, old_tag text, old_note text, "
    "as_found jsonb, as_found_time_ms bigint, to_write jsonb, as_left jsonb, zero_offset_before text, "
    "zero_offset_after text, zero_offset_to_write text, zero_error text, live_value text, file_name text, "
    "file_sha256 text, previous_hash text, hash text) "
    "ON CONFLICT (uid) DO NOTHING";

// The shortest text that reads back as the same float, locale-free; the names the server takes.
std::string FloatText(float value) {
    // NaN and the infinities are spelled as PostgreSQL reads them for a real.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char text[32];
    // to_chars without a format gives the shortest text that reads back as the same value, e.g.
    // 0.1f gives "0.1".
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

float FloatFromText(const std::string& text) {
    if (text == "NaN") return std::nanf("");
    if (text == "Infinity") return INFINITY;
    if (text == "-Infinity") return -INFINITY;
    float value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "1.5x" throws, and ReadRows reports the row.
    if (ec != std::errc() || end != text.data() + text.size()) throw std::invalid_argument("not a float: " + text);
    return value;
}

// jsonb keeps numbers as exact decimals but has no negative zero: -0 travels as the text "-0",
// as NaN and the infinities already travel as text.
void NegativeZeroAsText(nlohmann::json& json) {
    // -0.0 == 0 is true, so only the sign bit tells the two zeros apart.
    if (json.is_number_float() && json.get<double>() == 0 && std::signbit(json.get<double>())) json = "-0";
    else if (json.is_structured())
        for (nlohmann::json& item : json) NegativeZeroAsText(item);
}
void NegativeZeroFromText(nlohmann::json& json) {
    // Any string "-0" in the tree becomes -0.0 again, in arrays and objects alike.
    if (json == "-0") json = -0.0;
    else if (json.is_structured())
        for (nlohmann::json& item : json) NegativeZeroFromText(item);
}

nlohmann::json ConfigurationColumn(const std::optional<device::DeviceConfiguration>& configuration) {
    // JSON null, which the INSERT stores as SQL NULL.
    if (!configuration) return nullptr;
    nlohmann::json json = ConfigurationToJson(*configuration);
    NegativeZeroAsText(json);
    return json;
}

template <typename T>
nlohmann::json Nullable(const std::optional<T>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json();
}
nlohmann::json FloatColumn(const std::optional<float>& value) {
    return value ? nlohmann::json(FloatText(*value)) : nlohmann::json();
}

class Row {
public:
    Row(const PGresult* result, int row) : result_(result), row_(row) {}
    // Uses PQgetisnull because PQgetvalue gives "" for a NULL, which text could not tell from an
    // empty string.
    bool null(Column c) const { return PQgetisnull(result_, row_, c) != 0; }
    std::string text(Column c) const {
        // The length comes from PQgetlength, not from a terminating zero.
        return std::string(PQgetvalue(result_, row_, c), static_cast<size_t>(PQgetlength(result_, row_, c)));
    }
    int64_t integer(Column c) const {
        const std::string t = text(c);
        int64_t value = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
        // The whole text must parse; a NULL column reads "" and throws too.
        if (ec != std::errc() || end != t.data() + t.size()) throw std::invalid_argument("not a number: " + t);
        return value;
    }
    // NULL reads as no value; anything else must be a float that FloatFromText accepts.
    std::optional<float> real(Column c) const { return null(c) ? std::nullopt : std::optional(FloatFromText(text(c))); }
    std::optional<device::DeviceConfiguration> configuration(Column c) const {
        if (null(c)) return std::nullopt;
        // parse throws on malformed JSON; like the throws here, it ends at ReadRows' catch.
        nlohmann::json json = nlohmann::json::parse(text(c));
        NegativeZeroFromText(json);
        auto configuration = ConfigurationFromJson(json);
        if (!configuration) throw std::invalid_argument("not a configuration");
        return configuration;
    }
    template <typename T>
    T name(Column c, std::optional<T> (*fromName)(const std::string&)) const {
        const auto value = fromName(text(c));
        if (!value) throw std::invalid_argument("unknown name " + text(c));
        return *value;
    }

private:
    const PGresult* result_;
    int row_;
};

}  // namespace

// time_utc and as_found_time come as milliseconds, so RecordFromRow reads them as integers.
const std::string& RecordColumns() { return Selected; }
// Takes one parameter: the JSON array of RowJson objects.
const std::string& InsertRecords() { return Inserted; }

nlohmann::json RowJson(const Record& r) {
    // Each key must match a column of Inserted's AS r(...) list; a key that is missing reads as
    // NULL.
    return {{"uid", r.uid},
            {"time_utc_ms", r.timeUtcMs},
            {"utc_offset_min", r.utcOffsetMinutes},
            {"user_name", r.user},
            {"host", r.host},
            {"program", r.program},
            {"version", r.version},
            {"serial", Nullable(r.serial)},
            {"usb_index", r.usbIndex},
            {"tag", r.tag},
            {"note", r.note},
            {"operation", OperationName(r.operation)},
            {"result", ResultName(r.result)},
            {"failed_step", r.failedStep},
            {"phase", PhaseName(r.phase)},
            {"refers_to", r.refersTo},
            {"old_tag", r.oldTag},
            {"old_note", r.oldNote},
            {"as_found", ConfigurationColumn(r.asFound)},
            {"as_found_time_ms", Nullable(r.asFoundTimeUtcMs)},
            {"to_write", ConfigurationColumn(r.toWrite)},
            {"as_left", ConfigurationColumn(r.asLeft)},
            {"zero_offset_before", FloatColumn(r.zeroOffsetBefore)},
            {"zero_offset_after", FloatColumn(r.zeroOffsetAfter)},
            {"zero_offset_to_write", FloatColumn(r.zeroOffsetToWrite)},
            {"zero_error", FloatColumn(r.zeroError)},
            {"live_value", FloatColumn(r.liveValue)},
            {"file_name", r.fileName},
            {"file_sha256", r.fileSha256},
            {"previous_hash", r.previousHash},
            {"hash", r.hash}};
}

// Reads each field by its Column index; any value that does not parse throws, so the caller gets
// no Record for that row.
Record RecordFromRow(const PGresult* result, int row) {
    const Row c(result, row);
    Record r;
    r.uid = c.text(Uid);
    r.timeUtcMs = c.integer(TimeUtc);
    r.utcOffsetMinutes = static_cast<int32_t>(c.integer(UtcOffset));
    r.user = c.text(User);
    r.host = c.text(Host);
    r.program = c.text(Program);
    r.version = c.text(Version);
    // A NULL serial leaves the record's serial empty.
    if (!c.null(Serial)) r.serial = static_cast<uint16_t>(c.integer(Serial));
    r.usbIndex = static_cast<uint32_t>(c.integer(UsbIndex));
    r.tag = c.text(Tag);
    r.note = c.text(Note);
    r.operation = c.name(OperationColumn, OperationFromName);
    r.result = c.name(ResultColumn, ResultFromName);
    r.failedStep = c.text(FailedStep);
    r.phase = c.name(PhaseColumn, PhaseFromName);
    r.refersTo = c.text(RefersTo);
    r.oldTag = c.text(OldTag);
    r.oldNote = c.text(OldNote);
    r.asFound = c.configuration(AsFound);
    if (!c.null(AsFoundTime)) r.asFoundTimeUtcMs = c.integer(AsFoundTime);
    r.toWrite = c.configuration(ToWrite);
    r.asLeft = c.configuration(AsLeft);
    r.zeroOffsetBefore = c.real(ZeroOffsetBefore);
    r.zeroOffsetAfter = c.real(ZeroOffsetAfter);
    r.zeroOffsetToWrite = c.real(ZeroOffsetToWrite);
    r.zeroError = c.real(ZeroError);
    r.liveValue = c.real(LiveValue);
    r.fileName = c.text(FileName);
    r.fileSha256 = c.text(FileSha256);
    r.previousHash = c.text(PreviousHash);
    r.hash = c.text(Hash);
    return r;
}

}  // namespace history
