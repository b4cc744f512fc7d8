// The plant's schema: made (or brought up to date) by an administrator, checked by each bench.
//
// Version 1 kept the times as milliseconds (bigint) and had no phases, no references, no hashes
// and no key on kd4410_schema. Version 2 keeps the event times as timestamptz, the record's UTC
// offset in a column of its own, every field of the started, ended and annotation records, and
// the hash chain; CHECK constraints hold the names and ranges; kd4410_schema lists each version
// with when it was put in place.
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "history/PlantDatabase.h"
#include "history/PlantRows.h"

namespace history {
namespace {

// The version-1 columns as version 2 has them, then the columns version 2 added, so that a new
// table and an upgraded one have their columns in the same order.
const char* const BaseColumns =
    "uid text PRIMARY KEY, time_utc timestamptz NOT NULL, utc_offset_min integer NOT NULL, user_name text NOT NULL,"
    " host text NOT NULL, program text NOT NULL, version text NOT NULL, serial integer, usb_index bigint NOT NULL,"
    " tag text NOT NULL, note text NOT NULL, operation text NOT NULL, result text NOT NULL,"
    " failed_step text NOT NULL, as_found jsonb, as_found_time timestamptz, as_left jsonb,"
    " zero_offset_before real, zero_offset_after real, zero_error real, live_value real,"
    " file_name text NOT NULL, file_sha256 text NOT NULL, received timestamptz NOT NULL DEFAULT now()";
// Used twice: appended as they are to CREATE TABLE, and with the prefix "ADD COLUMN " in
// UpgradeFrom1. The defaults fill the version-1 rows, so NOT NULL holds for them, e.g. phase
// 'whole' and empty hashes.
const char* const AddedColumns[] = {
    "phase text NOT NULL DEFAULT 'whole'", "refers_to text NOT NULL DEFAULT ''", "old_tag text NOT NULL DEFAULT ''",
    "old_note text NOT NULL DEFAULT ''",   "to_write jsonb",                     "zero_offset_to_write real",
    "previous_hash text NOT NULL DEFAULT ''", "hash text NOT NULL DEFAULT ''"};
// Also used twice, with the prefix "ADD " on upgrade. PostgreSQL checks the existing rows when a
// CHECK is added, so a version-1 row outside these ranges makes the upgrade fail. A NULL serial
// passes, since CHECK rejects only false.
const char* const Checks[] = {
    "CHECK (uid <> '')",
    "CHECK (utc_offset_min BETWEEN -1440 AND 1440)",
    "CHECK (serial BETWEEN 0 AND 65535)",
    "CHECK (usb_index BETWEEN 0 AND 4294967295)",
    "CHECK (operation IN ('read', 'write', 'zero'))",
    "CHECK (result IN ('done', 'verified', 'failed', 'interrupted', 'started'))",
    "CHECK (phase IN ('whole', 'started', 'ended', 'annotation'))"};
// IF NOT EXISTS lets the same list end both the creation and the upgrade. The upgrade drops
// kd4410_records_serial_time first, so the old index of that name is not kept but made afresh on
// time_utc.
const char* const Indexes[] = {
    "CREATE INDEX IF NOT EXISTS kd4410_records_serial_time ON kd4410_records (serial, time_utc, uid)",
    "CREATE INDEX IF NOT EXISTS kd4410_records_time ON kd4410_records (time_utc, uid)",
    "CREATE INDEX IF NOT EXISTS kd4410_records_refers_to ON kd4410_records (refers_to)"};
// Each is made NOLOGIN by MakePlantSchema only when no role of that name exists.
const char* const Roles[] = {"kd4410_bench", "kd4410_reader"};

// Puts ", " and prefix before each item: {"a", "b"} with "ADD " gives ", ADD a, ADD b", and an
// empty range gives "". The leading ", " joins the list onto BaseColumns; UpgradeFrom1 strips it
// with substr(2).
std::string Listed(const char* const* begin, const char* const* end, const std::string& prefix) {
    std::string text;
    for (const char* const* item = begin; item != end; ++item) text += ", " + prefix + *item;
    return text;
}

// The records table gets base columns, added columns and checks in that order, then the indexes,
// all run inside MakePlantSchema's transaction.
std::vector<std::string> CreateStatements() {
    std::vector<std::string> statements = {
        "CREATE TABLE kd4410_schema (version integer PRIMARY KEY, installed timestamptz DEFAULT now())",
        std::string("CREATE TABLE kd4410_records (") + BaseColumns +
            Listed(std::begin(AddedColumns), std::end(AddedColumns), "") +
            Listed(std::begin(Checks), std::end(Checks), "") + ")"};
    statements.insert(statements.end(), std::begin(Indexes), std::end(Indexes));
    return statements;
}

// installed is added without a default and given one only afterwards, so the version-1 rows keep
// NULL and only later rows get now(). Each time column is converted through TimeFromMilliseconds
// before it is renamed. All added columns and checks then go into a single ALTER TABLE.
std::vector<std::string> UpgradeFrom1() {
    std::vector<std::string> statements = {
        // The rows of version 1 did not record when they were put in place.
        "ALTER TABLE kd4410_schema ADD COLUMN installed timestamptz",
        "ALTER TABLE kd4410_schema ALTER COLUMN installed SET DEFAULT now()",
        "ALTER TABLE kd4410_schema ADD PRIMARY KEY (version)",
        "DROP INDEX IF EXISTS kd4410_records_serial_time",
        "ALTER TABLE kd4410_records ALTER COLUMN time_utc_ms TYPE timestamptz USING " +
            TimeFromMilliseconds("time_utc_ms"),
        "ALTER TABLE kd4410_records RENAME COLUMN time_utc_ms TO time_utc",
        "ALTER TABLE kd4410_records ALTER COLUMN as_found_time_utc_ms TYPE timestamptz USING " +
            TimeFromMilliseconds("as_found_time_utc_ms"),
        "ALTER TABLE kd4410_records RENAME COLUMN as_found_time_utc_ms TO as_found_time",
        "ALTER TABLE kd4410_records " +
            std::string(Listed(std::begin(AddedColumns), std::end(AddedColumns), "ADD COLUMN ") +
                        Listed(std::begin(Checks), std::end(Checks), "ADD "))
                .substr(2)};
    statements.insert(statements.end(), std::begin(Indexes), std::end(Indexes));
    return statements;
}

// Keeps the first error. After it, every Run returns nullptr without sending anything, so a
// sequence of statements runs unchecked and the caller checks error once.
class Session {
public:
    explicit Session(PlantConnection& connection) : connection_(connection) {}
    // The statement's result; on failure nothing, and error says why.
    ResultPtr Run(const std::string& sql, const std::vector<std::optional<std::string>>& parameters = {}) {
        if (!error.empty()) return nullptr;
        ResultPtr result = connection_.Run(sql.c_str(), parameters, error);
        // The prefix is added only when the connection has a handle; otherwise the connection's
        // own message stands.
        if (!error.empty() && connection_.get() != nullptr) error = "the plant database refused: " + error;
        return result;
    }
    // "" on an error or an empty result, so callers compare with "t" or "0" and check error before
    // relying on it.
    std::string Value(const std::string& sql) {
        const ResultPtr result = Run(sql);
        return result && PQntuples(result.get()) > 0 ? PQgetvalue(result.get(), 0, 0) : "";
    }
    // If quoting fails, the name is used unquoted.
    std::string Identifier(const std::string& name) {
        char* quoted = PQescapeIdentifier(connection_.get(), name.c_str(), name.size());
        const std::string text = quoted ? quoted : name;
        PQfreemem(quoted);
        return text;
    }
    std::string error;

private:
    PlantConnection& connection_;
};

}  // namespace

// 42P01 and 42501 are the standard SQLSTATEs for a missing table and a missing privilege. "" only
// when the stored version equals PlantSchemaVersion.
std::string CheckPlantSchema(PlantConnection& connection) {
    std::string error, state;
    const ResultPtr result = connection.Run("SELECT max(version) FROM kd4410_schema", {}, error, &state);
    const std::string wanted = std::to_string(PlantSchemaVersion);
    const std::string missing = "the plant database has no kd4410 schema (version " + wanted +
                                "); an administrator runs kd4410ctl plant init --database ADMIN_URL";
    if (!result) {
        if (state == "42P01") return missing;  // no such table
        if (state == "42501") {                // no privilege
            const std::string user = PQuser(connection.get());
            return "the plant database's user " + user +
                   " may not record: an administrator runs GRANT kd4410_bench TO " + user;
        }
        return error;
    }
    // An empty kd4410_schema gives a NULL max, which counts as version 0, so it is reported as
    // missing.
    const int version = PQgetisnull(result.get(), 0, 0) ? 0 : std::atoi(PQgetvalue(result.get(), 0, 0));
    if (version < PlantSchemaVersion) return missing;
    if (version > PlantSchemaVersion)
        return "the plant database's kd4410 schema is version " + std::to_string(version) + ", newer than this " +
               "program's (" + wanted + "); a newer kd4410 on this bench records into it";
    return {};
}

// The statement time-out set here replaces the caller's. If Open fails, s.error is already set, so
// every statement after it is skipped.
std::string MakePlantSchema(const std::string& adminUrl, std::vector<std::string>& made, PlantTimeouts timeouts) {
    timeouts.statement = std::chrono::minutes(10);  // an upgrade rewrites the whole table
    PlantConnection connection(adminUrl, timeouts);
    Session s(connection);
    connection.Open(s.error);
    s.Run("BEGIN");
    // The advisory lock is held until the transaction ends. A second init waits here, then finds
    // the first one's tables and reports the version as already in place.
    s.Run("SELECT pg_advisory_xact_lock(4410)");  // one init at a time
    const bool hasSchema = s.Value("SELECT to_regclass('kd4410_schema') IS NOT NULL") == "t";
    const bool hasRecords = s.Value("SELECT to_regclass('kd4410_records') IS NOT NULL") == "t";
    const std::string stored = hasSchema ? s.Value("SELECT coalesce(max(version), 0) FROM kd4410_schema") : "0";
    const int version = std::atoi(stored.c_str());
    const std::string wanted = std::to_string(PlantSchemaVersion);
    // Checked only after all the reads, since a failed Value returns "" and would otherwise read
    // as "no table".
    if (!s.error.empty()) return s.error;
    // A kd4410_schema with no rows has version 0 here, so it is refused like a table missing its
    // partner.
    if (hasRecords != hasSchema || (hasSchema && version < 1))
        return "the plant database holds only one of kd4410_schema and kd4410_records; an administrator looks at "
               "it before kd4410ctl plant init changes anything";
    if (version > PlantSchemaVersion)
        return "the plant database's kd4410 schema is version " + std::to_string(version) + ", newer than this " +
               "program's (" + wanted + ")";
    if (version == 0) {
        for (const std::string& statement : CreateStatements()) s.Run(statement);
        made.push_back("made the tables kd4410_schema and kd4410_records (schema version " + wanted + ")");
    } else if (version == 1) {
        // Counted before the upgrade, for the report only.
        const std::string kept = s.Value("SELECT count(*) FROM kd4410_records");
        for (const std::string& statement : UpgradeFrom1()) s.Run(statement);
        made.push_back("brought kd4410_records from schema version 1 to " + wanted + ", keeping its " + kept +
                       " records (their times now timestamptz)");
    } else {
        made.push_back("schema version " + wanted + " was in place already");
    }
    // A version row is added only after a creation or an upgrade; its installed time comes from
    // the column default.
    if (version < PlantSchemaVersion) s.Run("INSERT INTO kd4410_schema (version) VALUES (" + wanted + ")");
    for (const char* role : Roles) {
        if (s.Value(std::string("SELECT count(*) FROM pg_roles WHERE rolname = '") + role + "'") != "0") continue;
        s.Run(std::string("CREATE ROLE ") + role + " NOLOGIN");
        made.push_back(std::string("made the role ") + role + " (no login)");
    }
    // Quoted here for the GRANT and the note below.
    const std::string schema = s.Identifier(s.Value("SELECT current_schema()"));
    // Exactly these privileges, whatever was granted before: records are only ever appended.
    s.Run("REVOKE ALL ON kd4410_records, kd4410_schema FROM PUBLIC, kd4410_bench, kd4410_reader");
    s.Run("GRANT USAGE ON SCHEMA " + schema + " TO kd4410_bench, kd4410_reader");
    s.Run("GRANT SELECT, INSERT ON kd4410_records TO kd4410_bench");
    s.Run("GRANT SELECT ON kd4410_schema TO kd4410_bench");
    s.Run("GRANT SELECT ON kd4410_records, kd4410_schema TO kd4410_reader");
    made.push_back("kd4410_bench may SELECT and INSERT on kd4410_records and SELECT on kd4410_schema; "
                   "kd4410_reader may SELECT on both");
    // This only reports; the schema's CREATE privilege is left unchanged.
    if (s.Value("SELECT has_schema_privilege('public', current_schema(), 'CREATE')") == "t")
        made.push_back("note: every role may create tables in schema " + schema + "; REVOKE CREATE ON SCHEMA " +
                       schema + " FROM PUBLIC keeps benches to INSERT and SELECT");
    s.Run("COMMIT");
    // After any error COMMIT is not sent, so nothing is committed, and made is cleared so it
    // claims nothing was done.
    if (!s.error.empty()) made.clear();
    return s.error;
}

}  // namespace history
