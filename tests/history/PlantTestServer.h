// What the plant database's tests share: one PostgreSQL server for the whole test program (with
// TLS when the openssl program is there), a fresh database per test, SQL as a given role, and a
// record with every field set.
#pragma once

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "history/Chain.h"
#include "history/PlantDatabase.h"
#include "support/PostgresServer.h"
#include "support/TestCertificates.h"

namespace history::planttest {

inline testsupport::TestCertificates& Certificates() {
    static testsupport::TestCertificates certificates;  // made before the server that uses them
    return certificates;
}

inline testsupport::PostgresServer& Server() {
    static testsupport::PostgresServer server(Certificates().ServerOptions());  // stopped at the program's end
    return server;
}

struct Connection {
    explicit Connection(const std::string& url) : get(PQconnectdb(url.c_str())) {
        PQsetNoticeProcessor(get, [](void*, const char*) {}, nullptr);  // "does not exist, skipping"
    }
    ~Connection() { PQfinish(get); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    PGconn* get;
};

struct SqlOutcome {
    std::string state;  // SQLSTATE; "" when the statement was carried out
    std::string value;  // the first column of the first row, if any
};

// sql, as the role of url.
inline SqlOutcome Sql(const std::string& url, const std::string& sql) {
    Connection connection(url);
    if (PQstatus(connection.get) != CONNECTION_OK)
        return {"connection: " + std::string(PQerrorMessage(connection.get)), ""};
    std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(connection.get, sql.c_str()), &PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    SqlOutcome outcome;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
        outcome.state = state ? state : "?";
    } else if (PQntuples(result.get()) > 0) {
        outcome.value = PQgetvalue(result.get(), 0, 0);
    }
    return outcome;
}

// A fresh database of that name; its URL for the administrator postgres. With the schema made
// unless bare.
inline std::string Database(const std::string& name, bool bare = false) {
    const std::string admin = Server().Url("postgres");
    Sql(admin, "DROP DATABASE IF EXISTS " + name);
    EXPECT_EQ(Sql(admin, "CREATE DATABASE " + name).state, "");
    const std::string url = Server().Url(name);
    if (!bare) {
        std::vector<std::string> made;
        EXPECT_EQ(MakePlantSchema(url, made), "");
    }
    return url;
}

class PlantTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Server().unavailable().empty()) GTEST_SKIP() << Server().unavailable();
    }
};

// A record whose every field holds something, floats the hardest to keep among them; its hash set.
inline Record FullRecord(const std::string& uid) {
    Record r;
    r.uid = uid;
    r.timeUtcMs = 1765462386123;
    r.utcOffsetMinutes = 330;
    r.user = "jiří";
    r.host = "bench-7";
    r.program = "kd4410ctl";
    r.version = "23.1";
    r.serial = 65535;
    r.usbIndex = 4294967295u;
    r.tag = "PT-'101' \\ \"x\"";
    r.note = "line one\nline two\ttabbed";
    r.operation = Operation::Write;
    r.result = Result::Interrupted;
    r.failedStep = "the write: outputs 1-4 not written";
    r.phase = Phase::Ended;
    r.refersTo = uid + "-started";
    r.oldTag = "PT-100";
    r.oldNote = "before";
    device::DeviceConfiguration found;
    found.nominalRange = 250000;
    found.specificGravity = 0.1f;
    found.outputs[0] = {-0.0f, std::numeric_limits<float>::denorm_min(), 1};
    found.outputs[1] = {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), 2};
    found.outputs[2] = {std::nanf(""), INFINITY, 3};
    found.outputs[3] = {-INFINITY, 1.17549435e-38f, 0};
    r.asFound = found;
    r.asFoundTimeUtcMs = -1500;  // before 1970: the milliseconds' sign
    device::DeviceConfiguration written = found;
    written.outputs[0].lower = 25000.5f;
    r.toWrite = written;
    r.asLeft = written;
    r.zeroOffsetBefore = -0.0f;
    r.zeroOffsetAfter = std::nanf("");
    r.zeroOffsetToWrite = 3.4028235e38f;
    r.zeroError = -INFINITY;
    r.liveValue = 0.1f;
    r.fileName = "ä b.cfg";
    r.fileSha256 = std::string(64, 'a');
    r.previousHash = std::string(64, 'b');
    r.hash = ContentHash(r);
    return r;
}

}  // namespace history::planttest
