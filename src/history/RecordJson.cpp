/*
 * Turns records and device configurations into JSON, reads configurations back, and formats and
 * parses the times the records carry. RecordToJson builds on ConfigurationToJson and IsoTime, and
 * ConfigurationFromJson reverses ConfigurationToJson. Floats pass through FloatJson and FloatFrom,
 * so NaN and the infinities survive as text. Every time is a UTC millisecond count paired with an
 * offset in minutes, which Broken applies before formatting.
 */
#include "history/RecordJson.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/LocalTime.h"

namespace history {
namespace {

// Numbers that JSON cannot hold (an erased EEPROM reads as NaN) travel as text.
nlohmann::json FloatJson(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    return value;
}

// Accepts a JSON number or one of the three texts FloatJson writes. Anything else, including the
// null given for a missing key, gives nothing, so the caller rejects the whole configuration.
std::optional<float> FloatFrom(const nlohmann::json& json) {
    if (json.is_number()) return json.get<float>();
    if (json == "nan") return std::nanf("");
    if (json == "inf") return INFINITY;
    if (json == "-inf") return -INFINITY;
    return std::nullopt;
}

// Writes null instead of leaving the key out, so keys written this way are present even when the
// value is absent.
template <typename T>
void Put(nlohmann::json& j, const char* key, const std::optional<T>& value) {
    if (value) j[key] = FloatJson(*value);
    else j[key] = nullptr;
}

std::tm Broken(int64_t utcMs, int32_t offsetMinutes) {
    // Shifts the UTC seconds by the offset and then breaks them down as UTC, which gives the local
    // wall-clock fields. floor keeps times before 1970 consistent: -1500 ms becomes second -2,
    // matching the 500 ms that IsoTime prints.
    const std::time_t shifted = static_cast<std::time_t>(std::floor((utcMs / 1000.0))) + offsetMinutes * 60;
    std::tm tm{};
    platform::ToUtcTime(shifted, tm);
    return tm;
}

}  // namespace

nlohmann::json ConfigurationToJson(const device::DeviceConfiguration& c) {
    nlohmann::json outputs = nlohmann::json::array();
    for (const device::OutputRecord& r : c.outputs)
        outputs.push_back({{"mode", r.mode}, {"lower_pa", FloatJson(r.lower)}, {"higher_pa", FloatJson(r.higher)}});
    return {{"nominal_range_pa", FloatJson(c.nominalRange)},
            {"specific_gravity", FloatJson(c.specificGravity)},
            {"outputs", outputs}};
}

std::optional<device::DeviceConfiguration> ConfigurationFromJson(const nlohmann::json& json) {
    // The outputs array must hold exactly device::OutputCount entries; a shorter or longer one is
    // not a configuration.
    if (!json.is_object() || !json.contains("outputs") || !json["outputs"].is_array() ||
        json["outputs"].size() != device::OutputCount)
        return std::nullopt;
    device::DeviceConfiguration c;
    const auto range = FloatFrom(json.value("nominal_range_pa", nlohmann::json()));
    const auto gravity = FloatFrom(json.value("specific_gravity", nlohmann::json()));
    if (!range || !gravity) return std::nullopt;
    c.nominalRange = *range;
    c.specificGravity = *gravity;
    for (size_t i = 0; i < device::OutputCount; ++i) {
        const nlohmann::json& o = json["outputs"][i];
        // The mode must be a non-negative integer; a negative, fractional or text mode rejects the
        // whole configuration.
        if (!o.is_object() || !o.value("mode", nlohmann::json()).is_number_unsigned()) return std::nullopt;
        const auto lower = FloatFrom(o.value("lower_pa", nlohmann::json()));
        const auto higher = FloatFrom(o.value("higher_pa", nlohmann::json()));
        if (!lower || !higher) return std::nullopt;
        c.outputs[i] = {*lower, *higher, static_cast<uint8_t>(o["mode"].get<unsigned>())};
    }
    return c;
}

nlohmann::json RecordToJson(const Record& r) {
    nlohmann::json j = {{"id", r.id},
                        {"uid", r.uid},
                        {"time", IsoTime(r.timeUtcMs, r.utcOffsetMinutes)},
                        {"user", r.user},
                        {"host", r.host},
                        {"program", r.program},
                        {"version", r.version},
                        {"serial", r.serial ? nlohmann::json(*r.serial) : nlohmann::json()},
                        {"usb_index", r.usbIndex},
                        {"tag", r.tag},
                        {"note", r.note},
                        {"operation", OperationName(r.operation)},
                        {"result", ResultName(r.result)},
                        {"failed_step", r.failedStep}};
    j["as_found"] = r.asFound ? ConfigurationToJson(*r.asFound) : nlohmann::json();
    j["as_found_time"] =
        r.asFoundTimeUtcMs ? nlohmann::json(IsoTime(*r.asFoundTimeUtcMs, r.utcOffsetMinutes)) : nlohmann::json();
    j["as_left"] = r.asLeft ? ConfigurationToJson(*r.asLeft) : nlohmann::json();
    Put(j, "zero_offset_before_pa", r.zeroOffsetBefore);
    Put(j, "zero_offset_after_pa", r.zeroOffsetAfter);
    Put(j, "zero_error_pa", r.zeroError);
    Put(j, "live_value_pa", r.liveValue);
    j["file"] = r.fileName;
    j["file_sha256"] = r.fileSha256;
    // to_write and zero_offset_to_write appear only when set, unlike the fields above, which are
    // written as null when absent.
    if (r.toWrite) j["to_write"] = ConfigurationToJson(*r.toWrite);
    if (r.zeroOffsetToWrite) Put(j, "zero_offset_to_write_pa", r.zeroOffsetToWrite);
    // Whole and started records get no phase or refers_to key at all.
    if (r.phase == Phase::Ended || r.phase == Phase::Annotation) {  // read as it is stored
        j["phase"] = PhaseName(r.phase);
        j["refers_to"] = r.refersTo;
    }
    // lastHash is filled only when records are read as operations, so an operation shows the hash
    // of its last record: its end, when it has one.
    j["hash"] = r.lastHash.empty() ? r.hash : r.lastHash;
    if (!r.annotations.empty()) {
        nlohmann::json edits = nlohmann::json::array();
        for (const Annotation& a : r.annotations)
            edits.push_back({{"time", IsoTime(a.timeUtcMs, a.utcOffsetMinutes)}, {"user", a.user}, {"host", a.host},
                             {"old_tag", a.oldTag}, {"old_note", a.oldNote}, {"tag", a.tag}, {"note", a.note}});
        j["annotations"] = edits;
    }
    return j;
}

std::string IsoTime(int64_t utcMs, int32_t offsetMinutes) {
    const std::tm tm = Broken(utcMs, offsetMinutes);
    // Keeps the remainder in 0..999 for times before 1970: -1500 gives (-500 + 1000) % 1000 = 500.
    const int64_t ms = ((utcMs % 1000) + 1000) % 1000;
    // The sign is printed separately from the magnitude, so an offset of -90 prints as -01:30.
    const int32_t magnitude = std::abs(offsetMinutes);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms),
                  offsetMinutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return text;
}

std::string ShortTime(int64_t utcMs, int32_t offsetMinutes) {
    const std::tm tm = Broken(utcMs, offsetMinutes);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

std::optional<int64_t> ParseTime(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, consumed = 0;
    // %n counts the characters the date used, and anything other than exactly ten is refused; a
    // one-digit month such as 2026-1-05 uses nine.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &consumed) != 3 || consumed != 10) return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31) return std::nullopt;
    std::string rest = text.substr(10);
    if (!rest.empty()) {
        // A T or a space must follow the date, then hours and minutes; seconds are optional.
        if (rest[0] != 'T' && rest[0] != ' ') return std::nullopt;
        int n = 0;
        if (std::sscanf(rest.c_str() + 1, "%2d:%2d%n", &h, &mi, &n) != 2) return std::nullopt;
        rest = rest.substr(1 + n);
        if (!rest.empty() && rest[0] == ':') {
            if (std::sscanf(rest.c_str() + 1, "%2d%n", &s, &n) != 1) return std::nullopt;
            rest = rest.substr(1 + n);
        }
        // A seconds value of 60 still passes; an hour of 24 or a minute of 60 does not.
        if (h > 23 || mi > 59 || s > 60) return std::nullopt;
    }
    // The fields are first counted as if they were UTC; the suffix below decides how to correct
    // that.
    const int64_t local = (platform::DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s) * 1000;
    if (rest == "Z") return local;
    if (rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') && rest[3] == ':') {
        int oh = 0, om = 0;
        if (std::sscanf(rest.c_str() + 1, "%2d:%2d", &oh, &om) != 2) return std::nullopt;
        const int64_t offset = (oh * 60 + om) * 60000LL;
        // A positive offset means local time is ahead of UTC, so it is subtracted: +02:00 is 120
        // minutes, that is 7,200,000 ms.
        return rest[0] == '+' ? local - offset : local + offset;
    }
    if (!rest.empty()) return std::nullopt;
    // Local time: mktime knows the offset in force on that day.
    std::tm tm{};
    tm.tm_year = y - 1900; tm.tm_mon = mo - 1; tm.tm_mday = d; tm.tm_hour = h; tm.tm_min = mi; tm.tm_sec = s;
    // -1 lets mktime decide whether daylight saving was in force, so a date alone means local
    // midnight of that day.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<int64_t>(t) * 1000;
}

Now CurrentTime() {
    const auto now = std::chrono::system_clock::now();
    const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // The offset is looked up for the same second as the time stamp, so the pair agrees even
    // across a daylight-saving change.
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    platform::LocalTime local;
    platform::ToLocalTime(seconds, local);
    return {ms, static_cast<int32_t>(local.utcOffsetSeconds / 60)};
}

}  // namespace history
