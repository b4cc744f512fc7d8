/*
 * Carries records between the benches and one PostgreSQL table over a PlantConnection. Send
 * inserts a batch in one transaction and reports the uids the table holds with a different hash.
 * Scan streams rows through a server-side cursor, first in a small batch and then in large ones,
 * and Fetch reads the uids it is given. Each call goes through Start, which connects, checks the
 * schema of a new connection, rolls back a transaction that a failed call left open, and retries
 * once on a connection found broken.
 */
#include "history/PlantDatabase.h"

#include <map>
#include <set>

#include "history/PlantRows.h"

namespace history {
namespace {

// Rows fetched from the server-side cursor at a time: bounded memory, few round trips.
constexpr int FetchBatch = 500;
constexpr int FirstFetchBatch = 20;

// uid breaks ties of time_utc, so the order is the same on every read.
const std::string Newest = " ORDER BY time_utc DESC, uid DESC";

std::optional<std::string> Text(const std::optional<int64_t>& value) {
    // nullopt goes to the server as NULL, which switches that filter off in Scan.
    return value ? std::optional<std::string>(std::to_string(*value)) : std::nullopt;
}

// The uids as a JSON array, for "uid IN (SELECT jsonb_array_elements_text($1::jsonb))".
std::string UidArray(const std::vector<std::string>& uids) { return nlohmann::json(uids).dump(); }

}  // namespace

PlantDatabase::PlantDatabase(std::string url, PlantTimeouts timeouts) : connection_(std::move(url), timeouts) {}

int PlantDatabase::BackendPid() const { return connection_.get() ? PQbackendPID(connection_.get()) : 0; }

std::string PlantDatabase::Connect() {
    std::string error;
    // Open is true only for a new connection, whose schema is checked once; a failed check closes
    // it, so that the next call tries again.
    if (connection_.Open(error)) {
        error = CheckPlantSchema(connection_);
        if (!error.empty()) connection_.Close();
        return error;
    }
    // Open false with error empty means the connection already stood, and only then can a
    // transaction be left over.
    if (!error.empty()) return error;
    // A call that failed half-way may have left its transaction open.
    if (PQtransactionStatus(connection_.get()) != PQTRANS_IDLE) connection_.Run("ROLLBACK", error);
    return error;
}

ResultPtr PlantDatabase::Start(const std::string& sql, const std::vector<std::optional<std::string>>& parameters,
                               std::string& error) {
    // A connection made by this very call is not made again.
    const bool made = connection_.get() == nullptr;
    if (error = Connect(); !error.empty()) return nullptr;
    ResultPtr result = connection_.Run(sql.c_str(), parameters, error);
    // A failed Run on an existing connection that broke has closed it, so Connect below makes a
    // fresh one.
    if (result || made || !connection_.broken()) return result;
    if (error = Connect(); !error.empty()) return nullptr;
    return connection_.Run(sql.c_str(), parameters, error);
}

SendOutcome PlantDatabase::Send(const std::vector<Record>& records) {
    SendOutcome outcome;
    if (records.empty()) return outcome;
    std::string rows;
    std::vector<std::string> uids;
    try {
        // dump throws on text that is not valid UTF-8, caught below before anything is sent.
        nlohmann::json array = nlohmann::json::array();
        for (const Record& r : records) {
            array.push_back(RowJson(r));
            uids.push_back(r.uid);
        }
        rows = array.dump();
    } catch (const nlohmann::json::exception&) {
        outcome.error = "a record holds text that is not UTF-8; the plant database cannot take it";
        return outcome;
    }
    std::string& error = outcome.error;
    // A failure between BEGIN and COMMIT leaves the transaction open; the next call's Connect
    // rolls it back.
    if (!Start("BEGIN", {}, error)) return outcome;
    // ON CONFLICT DO NOTHING keeps a uid already stored as it was, so sending a batch again adds
    // nothing.
    if (!connection_.Run(InsertRecords().c_str(), {rows}, error)) return outcome;
    // Every uid of the batch as the plant holds it now: a hash other than the one sent is
    // another record under the same uid (a row from before the hashes has none to compare).
    const ResultPtr stored = connection_.Run(
        "SELECT uid, hash FROM kd4410_records WHERE uid IN (SELECT jsonb_array_elements_text($1::jsonb))",
        {UidArray(uids)}, error);
    if (!stored) return outcome;
    std::map<std::string, std::string> hashes;
    for (int row = 0; row < PQntuples(stored.get()); ++row)
        hashes[PQgetvalue(stored.get(), row, 0)] = PQgetvalue(stored.get(), row, 1);
    std::set<std::string> collided;
    for (const Record& r : records) {
        const auto found = hashes.find(r.uid);
        if (found == hashes.end()) {
            error = "the plant database did not keep the record " + r.uid;
            std::string ignored;
            connection_.Run("ROLLBACK", ignored);
            return outcome;
        }
        // The set reports a uid only once, even when the batch holds it twice.
        if (!found->second.empty() && found->second != r.hash && collided.insert(r.uid).second)
            outcome.collisions.push_back(r.uid);
    }
    // A failed COMMIT keeps nothing, so no collision is reported.
    if (!connection_.Run("COMMIT", error)) outcome.collisions.clear();
    return outcome;
}

std::string PlantDatabase::ReadRows(const ResultPtr& result, const std::function<bool(Record&)>& each, size_t* rows) {
    const int count = PQntuples(result.get());
    // Set to the rows received, or to 0 when each asks to stop, so that Scan's rows < asked test
    // ends its loop either way.
    if (rows != nullptr) *rows = static_cast<size_t>(count);
    for (int row = 0; row < count; ++row) {
        Record record;
        try {
            record = RecordFromRow(result.get(), row);
        } catch (const std::exception& e) {
            return "the plant database holds a record that cannot be read (" +
                   std::string(PQgetvalue(result.get(), row, 0)) + ": " + e.what() + ")";
        }
        if (!each(record)) {
            if (rows != nullptr) *rows = 0;  // asked to stop
            break;
        }
    }
    return {};
}

std::string PlantDatabase::Scan(const Filter& filter, const std::function<bool(Record&)>& each) {
    std::string error;
    if (!Start("BEGIN READ ONLY", {}, error)) return error;
    const std::string declare = "DECLARE kd4410_scan NO SCROLL CURSOR FOR SELECT " + RecordColumns() +
                                " FROM kd4410_records WHERE ($1::integer IS NULL OR serial = $1::integer) AND "
                                "($2::bigint IS NULL OR time_utc >= " + TimeFromMilliseconds("$2::bigint") + ")" +
                                Newest;
    const std::optional<int64_t> serial = filter.serial ? std::optional<int64_t>(*filter.serial) : std::nullopt;
    // $1 and $2 are NULL when the filter leaves them out, and each condition then holds for every
    // row.
    if (!connection_.Run(declare.c_str(), {Text(serial), Text(filter.sinceUtcMs)}, error)) return error;
    // A small first batch, so that the first records are out at once; then larger ones.
    for (size_t asked = FirstFetchBatch;; asked = FetchBatch) {
        const std::string fetch = "FETCH " + std::to_string(asked) + " FROM kd4410_scan";
        const ResultPtr batch = connection_.Run(fetch.c_str(), {}, error);
        if (!batch) return error;
        size_t rows = 0;
        if (error = ReadRows(batch, each, &rows); !error.empty()) return error;
        // E.g. a batch of 500 that brings 230 is the last; one that brings exactly 500 asks once
        // more and gets 0.
        if (rows < asked) break;  // the last batch, or asked to stop
    }
    // COMMIT closes the cursor; an early return above leaves the transaction for the next Connect
    // to roll back.
    connection_.Run("COMMIT", error);
    return error;
}

std::string PlantDatabase::Fetch(const std::vector<std::string>& uids, std::vector<Record>& records) {
    if (uids.empty()) return {};
    std::string error;
    const ResultPtr result =
        Start("SELECT " + RecordColumns() +
                  " FROM kd4410_records WHERE uid IN (SELECT jsonb_array_elements_text($1::jsonb))" + Newest,
              {UidArray(uids)}, error);
    if (!result) return error;
    return ReadRows(result, [&records](Record& r) {
        records.push_back(std::move(r));
        return true;
    });
}

std::unique_ptr<PlantSink> MakePlantDatabase(const std::string& url, std::string& error) {
    // The URL is only parsed here; the connection is made at the first call.
    if (!ParsePlantUrl(url, error)) return nullptr;
    return std::make_unique<PlantDatabase>(url);
}

}  // namespace history

// The module's entry points, found by the loader in PlantModule.cpp.
extern "C" __attribute__((visibility("default"))) history::PlantSink* kd4410OpenPlantDatabase(const char* url,
                                                                                              std::string* error) {
    return history::MakePlantDatabase(url, *error).release();
}

extern "C" __attribute__((visibility("default"))) bool kd4410InitializePlantDatabase(const char* adminUrl,
                                                                                     std::vector<std::string>* made,
                                                                                     std::string* error) {
    *error = history::MakePlantSchema(adminUrl, *made);
    // True when MakePlantSchema reported no error; otherwise its reason is in error.
    return error->empty();
}
