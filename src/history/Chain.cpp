/*
 * Turns a record into one canonical text, hashes it, and checks stored records against the
 * resulting chain. CanonicalContent fixes the text and ContentHash takes its SHA-256. ChainCheck
 * is fed records in append order and carries the last stored hash from one call to the next. A
 * record holds when its previousHash equals the hash of the record fed before it and its content
 * still hashes to its stored hash.
 */
#include "history/Chain.h"

#include <nlohmann/json.hpp>

#include "history/RecordJson.h"
#include "platform/Sha256.h"

namespace history {
namespace {

// Floats as JSON numbers when they are finite, as text otherwise; always the same text for the
// same value, on every platform (the JSON library's own shortest round-trip printing).
template <typename T>
nlohmann::json Number(const std::optional<T>& value) {
    // An absent value becomes JSON null, so an absent value and a zero hash differently.
    if (!value) return nullptr;
    if constexpr (std::is_floating_point_v<T>) {
        // NaN is the only value unequal to itself; it and the infinities have no JSON number form,
        // so each becomes a fixed string.
        if (*value != *value) return "nan";
        if (*value == INFINITY) return "inf";
        if (*value == -INFINITY) return "-inf";
    }
    return *value;
}

// A missing configuration becomes JSON null; a present one goes through ConfigurationToJson.
nlohmann::json Configuration(const std::optional<device::DeviceConfiguration>& c) {
    return c ? ConfigurationToJson(*c) : nlohmann::json();
}

}  // namespace

// Neither id nor hash is part of the content: AppendAll computes the hash before the database
// gives the id, and a hash cannot cover itself.
std::string CanonicalContent(const Record& r) {
    // Keys in sorted order (the JSON object is ordered); "format" names this layout.
    const nlohmann::json content = {{"format", 1},
                                    {"uid", r.uid},
                                    {"time_utc_ms", r.timeUtcMs},
                                    {"utc_offset_min", r.utcOffsetMinutes},
                                    {"user", r.user},
                                    {"host", r.host},
                                    {"program", r.program},
                                    {"version", r.version},
                                    {"serial", Number(r.serial)},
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
                                    {"as_found", Configuration(r.asFound)},
                                    {"as_found_time_utc_ms", Number(r.asFoundTimeUtcMs)},
                                    {"to_write", Configuration(r.toWrite)},
                                    {"as_left", Configuration(r.asLeft)},
                                    {"zero_offset_before", Number(r.zeroOffsetBefore)},
                                    {"zero_offset_after", Number(r.zeroOffsetAfter)},
                                    {"zero_offset_to_write", Number(r.zeroOffsetToWrite)},
                                    {"zero_error", Number(r.zeroError)},
                                    {"live_value", Number(r.liveValue)},
                                    {"file_name", r.fileName},
                                    {"file_sha256", r.fileSha256},
                                    {"previous_hash", r.previousHash}};
    // Text that is not UTF-8 is hashed with its invalid bytes replaced rather than refused.
    return content.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string ContentHash(const Record& record) { return platform::Sha256Hex(CanonicalContent(record)); }

// previous_ starts empty, so the first record checked must carry an empty previousHash, as the
// first record appended to an empty history does.
std::optional<std::string> ChainCheck::Next(const Record& record) {
    const std::string name = "record " + std::to_string(record.id) + " (" + record.uid + ")";
    ++checked_;
    // A broken link is reported without also hashing the content, so each record gets at most one
    // message.
    if (record.previousHash != previous_) {
        // Advancing to this record's stored hash even after a break limits the damage to one
        // message: with A, B, C, D appended and B removed, C's previousHash (B's hash) differs
        // from A's and C is reported, but D then matches C and passes.
        previous_ = record.hash;
        return name + " does not follow the record before it: a record was removed, inserted or changed";
    }
    previous_ = record.hash;
    if (ContentHash(record) != record.hash) return name + " has been changed since it was written";
    return std::nullopt;
}

}  // namespace history
