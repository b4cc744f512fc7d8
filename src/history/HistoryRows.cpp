/*
 * Converts a Record to and from a row of the records table. BindRecord fills Insert's placeholders
 * by 1-based position, and ReadRecord reads "SELECT id, " + Columns by 0-based column. With id at
 * column 0, each field sits at the same number in both. A new column must go into Columns,
 * Insert's placeholders, BindRecord and ReadRecord at the same position.
 */
#include "history/HistoryRows.h"

namespace history::sqlite {

// Counting from 1, a name's position here is the parameter number BindRecord binds it to and the
// column ReadRecord reads it from; serial, for example, is 8th.
const char* const Columns =
    "uid, time_utc_ms, utc_offset_min, user, host, program, version, serial, usb_index, tag, note,"
    " operation, result, failed_step, as_found, as_found_time_utc_ms, as_left, zero_offset_before,"
    " zero_offset_after, zero_error, live_value, file_name, file_sha256, phase, refers_to, old_tag, old_note,"
    " to_write, zero_offset_to_write, previous_hash, hash";

// Operation, result and phase are stored as their names rather than enum numbers. The 32-bit
// fields are widened to int64_t for binding.
void BindRecord(Statement& s, const Record& r) {
    s.Bind(1, r.uid);
    s.Bind(2, r.timeUtcMs);
    s.Bind(3, int64_t{r.utcOffsetMinutes});
    s.Bind(4, r.user);
    s.Bind(5, r.host);
    s.Bind(6, r.program);
    s.Bind(7, r.version);
    s.BindOptional(8, r.serial);
    s.Bind(9, int64_t{r.usbIndex});
    s.Bind(10, r.tag);
    s.Bind(11, r.note);
    s.Bind(12, std::string(OperationName(r.operation)));
    s.Bind(13, std::string(ResultName(r.result)));
    s.Bind(14, r.failedStep);
    s.BindJson(15, r.asFound);
    s.BindOptional(16, r.asFoundTimeUtcMs);
    s.BindJson(17, r.asLeft);
    s.BindOptional(18, r.zeroOffsetBefore);
    s.BindOptional(19, r.zeroOffsetAfter);
    s.BindOptional(20, r.zeroError);
    s.BindOptional(21, r.liveValue);
    s.Bind(22, r.fileName);
    s.Bind(23, r.fileSha256);
    s.Bind(24, std::string(PhaseName(r.phase)));
    s.Bind(25, r.refersTo);
    s.Bind(26, r.oldTag);
    s.Bind(27, r.oldNote);
    s.BindJson(28, r.toWrite);
    s.BindOptional(29, r.zeroOffsetToWrite);
    s.Bind(30, r.previousHash);
    s.Bind(31, r.hash);
}

// A row as SELECT id, Columns gives it.
Record ReadRecord(const Statement& s) {
    Record r;
    r.id = s.Integer(0);
    r.uid = s.Text(1);
    r.timeUtcMs = s.Integer(2);
    r.utcOffsetMinutes = static_cast<int32_t>(s.Integer(3));
    r.user = s.Text(4);
    r.host = s.Text(5);
    r.program = s.Text(6);
    r.version = s.Text(7);
    // A NULL serial leaves the optional empty; a stored serial is narrowed back to uint16_t.
    if (!s.IsNull(8)) r.serial = static_cast<uint16_t>(s.Integer(8));
    r.usbIndex = static_cast<uint32_t>(s.Integer(9));
    r.tag = s.Text(10);
    r.note = s.Text(11);
    // A name this build does not know is read as Read, Failed or Whole instead of failing the
    // read.
    r.operation = OperationFromName(s.Text(12)).value_or(Operation::Read);
    r.result = ResultFromName(s.Text(13)).value_or(Result::Failed);
    r.failedStep = s.Text(14);
    r.asFound = s.Configuration(15);
    if (!s.IsNull(16)) r.asFoundTimeUtcMs = s.Integer(16);
    r.asLeft = s.Configuration(17);
    r.zeroOffsetBefore = s.Real(18);
    r.zeroOffsetAfter = s.Real(19);
    r.zeroError = s.Real(20);
    r.liveValue = s.Real(21);
    r.fileName = s.Text(22);
    r.fileSha256 = s.Text(23);
    r.phase = PhaseFromName(s.Text(24)).value_or(Phase::Whole);
    r.refersTo = s.Text(25);
    r.oldTag = s.Text(26);
    r.oldNote = s.Text(27);
    r.toWrite = s.Configuration(28);
    r.zeroOffsetToWrite = s.Real(29);
    r.previousHash = s.Text(30);
    r.hash = s.Text(31);
    return r;
}

// The nth placeholder takes the value BindRecord binds at n, for the nth name in Columns.
const std::string Insert = std::string("INSERT INTO records (") + Columns +
                           ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

}  // namespace history::sqlite
