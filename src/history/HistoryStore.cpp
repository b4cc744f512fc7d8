#include "history/HistoryStore.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "history/Chain.h"
#include "history/HistoryRows.h"
#include "history/Operations.h"
#include "history/RecordJson.h"
#include "platform/Folders.h"
#include "platform/Paths.h"
#include "platform/Sleep.h"

namespace history {
namespace {

constexpr int JournalRetryMs = 10;
constexpr int BusyTimeoutMs = 10000;

// Each step takes the schema from the version before it to its own (step i gives version i + 1).
const char* const Migrations[] = {
    // 1: the records, found by transmitter and time.
    "CREATE TABLE records ("
    " id INTEGER PRIMARY KEY, uid TEXT NOT NULL UNIQUE,"
    " time_utc_ms INTEGER NOT NULL, utc_offset_min INTEGER NOT NULL,"
    " user TEXT NOT NULL, host TEXT NOT NULL, program TEXT NOT NULL, version TEXT NOT NULL,"
    " serial INTEGER, usb_index INTEGER NOT NULL, tag TEXT NOT NULL, note TEXT NOT NULL,"
    " operation TEXT NOT NULL, result TEXT NOT NULL, failed_step TEXT NOT NULL,"
    " as_found TEXT, as_found_time_utc_ms INTEGER, as_left TEXT,"
    " zero_offset_before REAL, zero_offset_after REAL, zero_error REAL, live_value REAL,"
    " file_name TEXT NOT NULL, file_sha256 TEXT NOT NULL);"
    "CREATE INDEX records_serial_time ON records(serial, time_utc_ms);",
    // 2: what the plant database has taken; the time alone for --since without a serial.
    "ALTER TABLE records ADD COLUMN plant_sent INTEGER NOT NULL DEFAULT 0;"
    "CREATE INDEX records_unsent ON records(id) WHERE plant_sent = 0;"
    "CREATE INDEX records_time ON records(time_utc_ms);",
    // 3: started, ended, whole and annotation records in a hash chain; what the plant has taken
    // kept apart from the records, which are never changed again (see ChainedOnly).
    "ALTER TABLE records ADD COLUMN phase TEXT NOT NULL DEFAULT 'whole';"
    "ALTER TABLE records ADD COLUMN refers_to TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE records ADD COLUMN old_tag TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE records ADD COLUMN old_note TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE records ADD COLUMN to_write TEXT;"
    "ALTER TABLE records ADD COLUMN zero_offset_to_write REAL;"
    "ALTER TABLE records ADD COLUMN previous_hash TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE records ADD COLUMN hash TEXT NOT NULL DEFAULT '';"
    "CREATE INDEX records_refers_to ON records(refers_to) WHERE refers_to <> '';"
    "CREATE TABLE plant_progress (id INTEGER PRIMARY KEY CHECK (id = 1), sent_through INTEGER NOT NULL);"
    "INSERT INTO plant_progress VALUES (1, coalesce((SELECT min(id) - 1 FROM records WHERE plant_sent = 0),"
    " (SELECT max(id) FROM records), 0));"
    "DROP INDEX records_unsent;"
    "ALTER TABLE records DROP COLUMN plant_sent;",
};
// After step 3 has chained the records already there: from then on a record is only appended.
const char* const AppendOnly =
    "CREATE TRIGGER records_never_updated BEFORE UPDATE ON records"
    " BEGIN SELECT RAISE(ABORT, 'the records of a history are only ever appended'); END;"
    "CREATE TRIGGER records_never_deleted BEFORE DELETE ON records"
    " BEGIN SELECT RAISE(ABORT, 'the records of a history are only ever appended'); END;";
static_assert(std::size(Migrations) == SchemaVersion);

using namespace sqlite;

std::optional<std::string> LastHash(sqlite3* db) {
    Statement s(db, "SELECT hash FROM records ORDER BY id DESC LIMIT 1");
    if (!s) return std::nullopt;
    const int step = sqlite3_step(s.get());
    if (step == SQLITE_DONE) return std::string();
    if (step != SQLITE_ROW) return std::nullopt;
    return s.Text(0);
}

// The first problem PRAGMA quick_check finds, or "" when the file is sound.
std::string QuickCheck(sqlite3* db) {
    Statement s(db, "PRAGMA quick_check(1)");
    if (!s) return sqlite3_errmsg(db);
    const int step = sqlite3_step(s.get());
    if (step != SQLITE_ROW) return sqlite3_errmsg(db);
    const std::string answer = s.Text(0);
    return answer == "ok" ? std::string() : answer;
}

}  // namespace

std::string HistoryStore::DefaultPath() {
    const std::string folder = platform::DataFolder();
    return folder.empty() ? std::string() : folder + "/kd4410/history.sqlite";
}

bool HistoryStore::KeptByThisBuild() { return true; }

std::unique_ptr<HistoryStore> HistoryStore::Open(const std::string& path, std::string& error, Access access) {
    if (path.empty()) {
        error = "the history has no place: neither XDG_DATA_HOME nor a home folder is known";
        return nullptr;
    }
    std::error_code statusError;
    const std::filesystem::file_status status = std::filesystem::status(platform::PathFromUtf8(path), statusError);
    if (status.type() != std::filesystem::file_type::not_found && status.type() != std::filesystem::file_type::none) {
        if (status.type() != std::filesystem::file_type::regular) {
            error = path + " is not a regular file; the history is not kept";
            return nullptr;
        }
    } else if (const std::string folder = platform::FolderOf(path);
               !folder.empty() && !platform::CreateFolders(folder)) {
        error = "cannot create the folder of " + path;
        return nullptr;
    }
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<HistoryStore> store(new HistoryStore(db, path));
    if (opened != SQLITE_OK) {
        error = Message(db, "cannot open the history " + path);
        return nullptr;
    }
    sqlite3_busy_timeout(db, BusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    // Reading the header first: a file that is not a database fails here, before anything is written.
    // In one read transaction, so that the three agree: another program creating the history at
    // the same moment must not be seen half way (its tables, but not yet its mark).
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    const auto application = PragmaValue(db, "PRAGMA application_id");
    const auto version = PragmaValue(db, "PRAGMA user_version");
    const auto tables = PragmaValue(db, "SELECT count(*) FROM sqlite_schema");
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (!application || !version || !tables) {
        error = Message(db, "the history " + path + " cannot be read; it is left as it is");
        return nullptr;
    }
    if ((*application != 0 && *application != ApplicationId) || (*application == 0 && *tables != 0)) {
        error = path + " is an SQLite database of another program; it is left as it is";
        return nullptr;
    }
    // Before anything is written to it: a damaged file is never appended to.
    if (access == Access::Write && *tables != 0) {
        if (const std::string problem = QuickCheck(db); !problem.empty()) {
            error = "the history " + path + " is damaged (" + problem +
                    "); it is left as it is and nothing is added to it. Keep it for the audit, move it aside "
                    "(kd4410ctl history --backup can still copy what it holds), and a new history starts";
            return nullptr;
        }
    }
    if (*version > SchemaVersion) {
        error = "the history " + path + " was written by a newer version (schema " + std::to_string(*version) +
                "); it is left as it is";
        return nullptr;
    }
    // Switching a new file to the write-ahead journal needs it alone for a moment. When another
    // program does the same at once, SQLite answers "locked" at once instead of waiting (waiting
    // could deadlock), so the switch is tried again for as long as the busy time-out allows.
    for (int waitedMs = 0;; waitedMs += JournalRetryMs) {
        std::string e = Execute(db, "PRAGMA journal_mode=WAL", "cannot use the write-ahead journal");
        if (e.empty()) break;
        if ((sqlite3_errcode(db) & 0xFF) != SQLITE_BUSY || waitedMs >= BusyTimeoutMs) {
            error = path + ": " + e;
            return nullptr;
        }
        platform::Sleep(JournalRetryMs);
    }
    // A committed record is on the disk, not only in the page cache.
    Execute(db, "PRAGMA synchronous=FULL", "");
    if (std::string e = store->Migrate(); !e.empty()) {
        error = path + ": " + e;
        return nullptr;
    }
    return store;
}

HistoryStore::~HistoryStore() { sqlite3_close_v2(db_); }

std::string HistoryStore::Migrate() {
    if (PragmaValue(db_, "PRAGMA user_version").value_or(-1) == SchemaVersion) return {};
    WriteTransaction transaction(db_);
    if (!transaction.error().empty()) return transaction.error();
    // Another program may have migrated it while this one waited.
    const auto version = PragmaValue(db_, "PRAGMA user_version");
    if (!version) return Message(db_, "cannot read the schema version");
    for (int64_t step = *version; step < SchemaVersion; ++step) {
        if (std::string e = Execute(db_, Migrations[step], "cannot update the schema to version " + std::to_string(step + 1));
            !e.empty())
            return e;
        if (step + 1 == 3) {
            if (std::string e = ChainExisting(); !e.empty()) return e;
            if (std::string e = Execute(db_, AppendOnly, "cannot make the records append-only"); !e.empty()) return e;
        }
    }
    const std::string set = "PRAGMA application_id=" + std::to_string(ApplicationId) +
                            "; PRAGMA user_version=" + std::to_string(SchemaVersion);
    if (std::string e = Execute(db_, set.c_str(), "cannot mark the schema version"); !e.empty()) return e;
    return transaction.Commit();
}

std::string HistoryStore::ChainExisting() {
    std::vector<Record> records;
    if (std::string e = Select("", {}, " ORDER BY id", [&records](Record& r) {
            records.push_back(std::move(r));
            return true;
        });
        !e.empty())
        return e;
    Statement s(db_, "UPDATE records SET previous_hash = ?, hash = ? WHERE id = ?");
    if (!s) return Message(db_, "cannot chain the records");
    std::string previous;
    for (Record& r : records) {
        r.previousHash = previous;
        r.hash = ContentHash(r);
        sqlite3_reset(s.get());
        s.Bind(1, r.previousHash);
        s.Bind(2, r.hash);
        s.Bind(3, r.id);
        if (sqlite3_step(s.get()) != SQLITE_DONE) return Message(db_, "cannot chain the records");
        previous = r.hash;
    }
    return {};
}

std::string HistoryStore::Append(Record& record) {
    std::vector<Record> one{record};
    std::string error = AppendAll(one);
    if (error.empty()) record = std::move(one[0]);
    return error;
}

std::string HistoryStore::AppendAll(std::vector<Record>& records) {
    WriteTransaction transaction(db_);
    if (!transaction.error().empty()) return transaction.error();
    // The chain goes on from the last record, read inside this transaction: no other writer can
    // append between the read and the commit.
    std::optional<std::string> previous = LastHash(db_);
    if (!previous) return Message(db_, "cannot read the last record");
    Statement s(db_, Insert.c_str());
    if (!s) return Message(db_, "cannot add the record");
    std::vector<Record> chained = records;
    for (Record& r : chained) {
        r.previousHash = *previous;
        r.hash = ContentHash(r);
        sqlite3_reset(s.get());
        BindRecord(s, r);
        if (sqlite3_step(s.get()) != SQLITE_DONE) return Message(db_, "cannot add the record");
        r.id = sqlite3_last_insert_rowid(db_);
        previous = r.hash;
    }
    if (std::string e = transaction.Commit(); !e.empty()) return e;
    records = std::move(chained);
    return {};
}

std::string HistoryStore::Select(const std::string& where, const std::vector<int64_t>& arguments,
                                 const std::string& order, const std::function<bool(Record&)>& each) {
    const std::string sql = std::string("SELECT id, ") + Columns + " FROM records" + where + order;
    Statement s(db_, sql.c_str());
    if (!s) return Message(db_, "cannot read the history");
    for (size_t i = 0; i < arguments.size(); ++i) s.Bind(int(i) + 1, arguments[i]);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(s.get())) == SQLITE_ROW) {
        Record r = ReadRecord(s);
        if (!each(r)) return {};
    }
    return step == SQLITE_DONE ? std::string() : Message(db_, "cannot read the history");
}

std::string HistoryStore::Scan(const Filter& filter, const std::function<bool(Record&)>& each) {
    std::string where;
    std::vector<int64_t> arguments;
    if (filter.serial) {
        where += " WHERE serial = ?";
        arguments.push_back(*filter.serial);
    }
    if (filter.sinceUtcMs) {
        where += where.empty() ? " WHERE " : " AND ";
        where += "time_utc_ms >= ?";
        arguments.push_back(*filter.sinceUtcMs);
    }
    return Select(where, arguments, " ORDER BY time_utc_ms DESC, id DESC", each);
}

std::string HistoryStore::ScanInOrder(int64_t afterId, const std::function<bool(Record&)>& each) {
    return Select(" WHERE id > ?", {afterId}, " ORDER BY id", each);
}

std::string HistoryStore::Query(const Filter& filter, std::vector<Record>& records) {
    OperationFolder folder([&](Record& r) {
        records.push_back(std::move(r));
        return filter.limit == 0 || records.size() < filter.limit;
    });
    std::string error = Scan(filter, [&folder](Record& r) { return folder.Push(std::move(r)); });
    folder.Finish();
    return error;
}

std::string HistoryStore::Unsent(size_t limit, std::vector<Record>& records) {
    return Select(" WHERE id > (SELECT sent_through FROM plant_progress)", {},
                  " ORDER BY id LIMIT " + std::to_string(limit == 0 ? 1000 : limit), [&records](Record& r) {
                      records.push_back(std::move(r));
                      return true;
                  });
}

std::string HistoryStore::MarkSent(int64_t throughId) {
    WriteTransaction transaction(db_);
    if (!transaction.error().empty()) return transaction.error();
    Statement s(db_, "UPDATE plant_progress SET sent_through = max(sent_through, ?)");
    if (!s) return Message(db_, "cannot mark records sent");
    s.Bind(1, throughId);
    if (sqlite3_step(s.get()) != SQLITE_DONE) return Message(db_, "cannot mark records sent");
    return transaction.Commit();
}

std::string HistoryStore::Backup(const std::string& to) {
    std::error_code exists;
    if (std::filesystem::exists(platform::PathFromUtf8(to), exists))
        return to + " exists already; a backup goes into a new file";
    sqlite3* copy = nullptr;
    const int opened = sqlite3_open_v2(to.c_str(), &copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> closing(copy, sqlite3_close_v2);
    if (opened != SQLITE_OK) return Message(copy, "cannot create " + to);
    sqlite3_backup* backup = sqlite3_backup_init(copy, "main", db_, "main");
    if (backup == nullptr) return Message(copy, "cannot copy the history");
    // All pages in one step: a consistent copy of one moment, the write-ahead journal included.
    const int step = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE) return Message(copy, "cannot copy the history");
    // The copy stands alone in one file: no journal beside it for a file copy to forget.
    if (std::string e = Execute(copy, "PRAGMA journal_mode=DELETE", "cannot finish the copy"); !e.empty()) return e;
    return {};
}

}  // namespace history
