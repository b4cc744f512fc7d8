// The plant's schema and roles as kd4410ctl plant init makes them: a bench may only append and
// read, init may run again, an older schema is brought up to date keeping every record, and a
// bench refuses a database without the schema, saying what to do.
#include <gtest/gtest.h>

#include "ctl/ToolRunner.h"
#include "history/PlantTestServer.h"
#include "support/TempFolder.h"

namespace history {
namespace {

using namespace planttest;

// A login role of that name, member of group.
void LoginRole(const std::string& name, const std::string& group) {
    const std::string admin = Server().Url("postgres");
    if (Sql(admin, "SELECT count(*) FROM pg_roles WHERE rolname = '" + name + "'").value == "0") {
        ASSERT_EQ(Sql(admin, "CREATE ROLE " + name + " LOGIN").state, "");
    }
    ASSERT_EQ(Sql(admin, "GRANT " + group + " TO " + name).state, "");
}

class PlantRoles : public PlantTest {};

TEST_F(PlantRoles, ABenchMayOnlyAppendAndRead) {
    const std::string url = Database("roles");
    LoginRole("bench_login", "kd4410_bench");
    LoginRole("reader_login", "kd4410_reader");
    const std::string bench = Server().Url("roles", "bench_login");
    const std::string reader = Server().Url("roles", "reader_login");

    PlantDatabase plant(bench);
    const Record record = FullRecord("by-a-bench");
    ASSERT_EQ(plant.Send({record}).error, "");
    std::vector<Record> back;
    ASSERT_EQ(plant.Fetch({record.uid}, back), "");
    EXPECT_EQ(back.size(), 1u);

    constexpr const char* Denied = "42501";  // insufficient privilege
    const std::pair<const char*, const char*> refused[] = {
        {"UPDATE kd4410_records SET tag = 'changed'", Denied},
        {"DELETE FROM kd4410_records", Denied},
        {"TRUNCATE kd4410_records", Denied},
        {"ALTER TABLE kd4410_records ADD COLUMN extra integer", Denied},
        {"ALTER TABLE kd4410_records DROP CONSTRAINT kd4410_records_pkey", Denied},
        {"DROP TABLE kd4410_records", Denied},
        {"CREATE TABLE kd4410_shadow (uid text)", Denied},
        {"INSERT INTO kd4410_schema (version) VALUES (99)", Denied},
        {"UPDATE kd4410_schema SET version = 1", Denied},
    };
    for (const auto& [sql, state] : refused) EXPECT_EQ(Sql(bench, sql).state, state) << sql;
    EXPECT_EQ(Sql(bench, "SELECT count(*) FROM kd4410_records").value, "1");
    EXPECT_EQ(Sql(reader, "SELECT count(*) FROM kd4410_records").value, "1");
    EXPECT_EQ(Sql(reader, "INSERT INTO kd4410_records (uid) VALUES ('x')").state, Denied);
    EXPECT_EQ(Sql(url, "SELECT tag FROM kd4410_records").value, record.tag);

    // The table holds its rules whoever writes: names and ranges are checked.
    EXPECT_EQ(Sql(url, "UPDATE kd4410_records SET serial = 65536").state, "23514");
    EXPECT_EQ(Sql(url, "UPDATE kd4410_records SET operation = 'erase'").state, "23514");
    EXPECT_EQ(Sql(url, "UPDATE kd4410_records SET result = 'unknown'").state, "23514");
    EXPECT_EQ(Sql(url, "UPDATE kd4410_records SET phase = 'middle'").state, "23514");

    // Init again changes nothing and takes nothing away.
    std::vector<std::string> made;
    ASSERT_EQ(MakePlantSchema(url, made), "");
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made[0], "schema version 2 was in place already");
    EXPECT_EQ(Sql(bench, "SELECT count(*) FROM kd4410_records").value, "1");
    EXPECT_EQ(Sql(bench, "DELETE FROM kd4410_records").state, Denied);
}

TEST_F(PlantRoles, ABenchRefusesADatabaseWithoutTheSchema) {
    const std::string url = Database("no_schema", true);
    PlantDatabase plant(url);
    EXPECT_EQ(plant.Send({FullRecord("nowhere")}).error,
              "the plant database has no kd4410 schema (version 2); an administrator runs kd4410ctl plant init "
              "--database ADMIN_URL");
    EXPECT_EQ(Sql(url, "SELECT to_regclass('kd4410_records') IS NULL").value, "t") << "a bench runs no DDL";
}

// The schema of the first plant databases: times in milliseconds, no key on kd4410_schema.
const char* const VersionOne[] = {
    "CREATE TABLE kd4410_schema (version integer NOT NULL)",
    "INSERT INTO kd4410_schema VALUES (1)",
    "CREATE TABLE kd4410_records (uid text PRIMARY KEY, time_utc_ms bigint NOT NULL, utc_offset_min integer NOT NULL,"
    " user_name text NOT NULL, host text NOT NULL, program text NOT NULL, version text NOT NULL,"
    " serial integer, usb_index bigint NOT NULL, tag text NOT NULL, note text NOT NULL,"
    " operation text NOT NULL, result text NOT NULL, failed_step text NOT NULL,"
    " as_found jsonb, as_found_time_utc_ms bigint, as_left jsonb,"
    " zero_offset_before real, zero_offset_after real, zero_error real, live_value real,"
    " file_name text NOT NULL, file_sha256 text NOT NULL, received timestamptz NOT NULL DEFAULT now())",
    "CREATE INDEX kd4410_records_serial_time ON kd4410_records (serial, time_utc_ms)",
    "INSERT INTO kd4410_records (uid, time_utc_ms, utc_offset_min, user_name, host, program, version, serial,"
    " usb_index, tag, note, operation, result, failed_step, as_found_time_utc_ms, zero_offset_before, file_name,"
    " file_sha256) VALUES ('old-1', 1765462386123, 60, 'u', 'h', 'kd4410', '22.0', 12345, 0, 'PT-1', '',"
    " 'write', 'verified', '', 1765462380007, 1.5, 'a.cfg', ''),"
    " ('old-2', -1500, 0, 'u', 'h', 'kd4410', '22.0', NULL, 0, '', '', 'read', 'done', '', NULL, NULL, '', '')",
};

TEST_F(PlantRoles, AnOlderSchemaIsBroughtUpToDateKeepingEveryRecord) {
    const std::string url = Database("old_schema", true);
    for (const char* sql : VersionOne) ASSERT_EQ(Sql(url, sql).state, "") << sql;
    EXPECT_NE(PlantDatabase(url).Send({FullRecord("too-early")}).error.find("no kd4410 schema (version 2)"),
              std::string::npos);

    std::vector<std::string> made;
    ASSERT_EQ(MakePlantSchema(url, made), "");
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made[0], "brought kd4410_records from schema version 1 to 2, keeping its 2 records (their times now "
                       "timestamptz)");
    EXPECT_EQ(Sql(url, "SELECT max(version) FROM kd4410_schema").value, "2");
    EXPECT_EQ(Sql(url, "SELECT count(*) FROM pg_constraint WHERE conrelid = 'kd4410_schema'::regclass AND "
                       "contype = 'p'").value, "1");
    EXPECT_EQ(Sql(url, "SELECT data_type FROM information_schema.columns WHERE table_name = 'kd4410_records' AND "
                       "column_name = 'time_utc'").value, "timestamp with time zone");

    PlantDatabase plant(url);
    std::vector<Record> kept;
    ASSERT_EQ(plant.Fetch({"old-1", "old-2"}, kept), "");
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].timeUtcMs, 1765462386123);
    EXPECT_EQ(kept[0].asFoundTimeUtcMs, 1765462380007);
    EXPECT_EQ(kept[0].utcOffsetMinutes, 60);
    EXPECT_EQ(kept[0].serial, 12345);
    EXPECT_EQ(kept[0].zeroOffsetBefore, 1.5f);
    EXPECT_EQ(kept[0].phase, Phase::Whole);
    EXPECT_EQ(kept[1].timeUtcMs, -1500);
    EXPECT_FALSE(kept[1].serial);
    EXPECT_EQ(plant.Send({FullRecord("after")}).error, "");

    made.clear();
    ASSERT_EQ(MakePlantSchema(url, made), "");
    EXPECT_EQ(made[0], "schema version 2 was in place already");
    EXPECT_EQ(Sql(url, "SELECT count(*) FROM kd4410_records").value, "3");
}

// kd4410ctl plant init, end to end through the module: what it made and the lines an
// administrator runs next.
TEST_F(PlantRoles, TheToolMakesTheSchemaAndShowsTheGrants) {
    const std::string url = Database("by_the_tool", true);
    testsupport::TempFolder folder;
    const testsupport::Outcome o = testsupport::RunProgram(KD4410CTL, {"plant", "init", "--database", url},
                                                           {{"XDG_DATA_HOME", folder / "data"}}, folder.text());
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_NE(o.out.find("made the tables kd4410_schema and kd4410_records"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("GRANT kd4410_bench TO bench_login;"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("GRANT kd4410_reader TO reader_login;"), std::string::npos) << o.out;
    EXPECT_EQ(Sql(url, "SELECT max(version) FROM kd4410_schema").value, "2");
}

}  // namespace
}  // namespace history
