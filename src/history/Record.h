// One commissioning record: what one operation did to one transmitter, from which program, by
// whom, with the configuration as found and as left. Plain data shared by every front end.
//
// Records are only ever appended. An operation that changes a transmitter leaves two: a started
// record, kept before the first frame that changes anything (what is found, what is about to be
// written), and an ended record that refers to it with the outcome. A read, or an operation
// that never came to change anything, leaves one whole record. Tag and note edits are
// annotation records that refer to the record they annotate. Each record carries the hash of its
// content and of the record before it in the same file (a chain per history file).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/Configuration.h"

namespace history {

enum class Operation { Read, Write, ZeroCorrection };
// Stored: Done, Verified, Failed, Interrupted (an ended or whole record), Started (a started
// record). Unknown is never stored: an operation whose started record has no end reads so.
enum class Result { Done, Verified, Failed, Interrupted, Started, Unknown };
enum class Phase { Whole, Started, Ended, Annotation };

// The names stored in the databases and shown by the tool; Unknown is "interrupted — outcome unknown".
const char* OperationName(Operation operation);
const char* ResultName(Result result);
const char* PhaseName(Phase phase);
std::optional<Operation> OperationFromName(const std::string& name);
std::optional<Result> ResultFromName(const std::string& name);
std::optional<Phase> PhaseFromName(const std::string& name);

// A tag or note edit, as listed with the record it annotates.
struct Annotation {
    std::string uid, user, host;
    int64_t timeUtcMs = 0;
    int32_t utcOffsetMinutes = 0;
    std::string oldTag, oldNote, tag, note;
};

struct Record {
    int64_t id = 0;          // row in the local history; 0 until stored (not part of the content)
    std::string uid;         // unique over every bench, so the plant database takes each record once
    int64_t timeUtcMs = 0;   // milliseconds since 1970-01-01 UTC
    int32_t utcOffsetMinutes = 0;  // the local time's offset at that moment
    std::string user, host, program, version;

    std::optional<uint16_t> serial;  // unknown when the transmitter could not be reached
    uint32_t usbIndex = 0;
    std::string tag, note;  // an annotation: the new texts

    Operation operation = Operation::Read;
    Result result = Result::Done;
    std::string failedStep;  // when result is Failed or Interrupted: where it stopped

    Phase phase = Phase::Whole;
    std::string refersTo;          // ended: its started record's uid; annotation: the annotated record's
    std::string oldTag, oldNote;   // annotation: the texts it replaces

    std::optional<device::DeviceConfiguration> asFound;
    std::optional<int64_t> asFoundTimeUtcMs;  // when the as-found was read, if earlier than the record
    std::optional<device::DeviceConfiguration> toWrite;  // started write: what is about to be written
    std::optional<device::DeviceConfiguration> asLeft;
    std::optional<float> zeroOffsetBefore, zeroOffsetAfter;  // Pa
    std::optional<float> zeroOffsetToWrite;                  // started zero correction: the new offset
    std::optional<float> zeroError;                          // Pa: the mean of the two readings
    std::optional<float> liveValue;                          // Pa

    std::string fileName, fileSha256;  // a write from a configuration file

    std::string previousHash, hash;  // hex SHA-256: the record before it in its file, and its own

    // Filled when records are read as operations (never stored): the edits of tag and note,
    // newest first, and the uid and hash of the operation's last record (its end, when it has one).
    std::vector<Annotation> annotations;
    std::string lastUid, lastHash;
};

}  // namespace history
