#include "history/HistoryStore.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "history/Chain.h"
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

// Every stored column but the id, in the order Insert binds them and Select reads them (after the id).
const char* const Columns =
    "uid, time_utc_ms, utc_offset_min, user, host, program, version, serial, usb_index, tag, note,"
    " operation, result, failed_step, as_found, as_found_time_utc_ms, as_left, zero_offset_before,"
    " zero_offset_after, zero_error, live_value, file_name, file_sha256, phase, refers_to, old_tag, old_note,"
    " to_write, zero_offset_to_write, previous_hash, hash";
constexpr int ColumnCount = 31;

std::string Message(sqlite3* db, const std::string& what) {
    return what + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

// A prepared statement, finalized on every path.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }

    void Bind(int at, const std::string& text) { sqlite3_bind_text(statement_, at, text.data(), int(text.size()), SQLITE_TRANSIENT); }
    void Bind(int at, int64_t value) { sqlite3_bind_int64(statement_, at, value); }
    template <typename T>
    void BindOptional(int at, const std::optional<T>& value) {
        if (!value) sqlite3_bind_null(statement_, at);
        else if constexpr (std::is_floating_point_v<T>) sqlite3_bind_double(statement_, at, *value);
        else sqlite3_bind_int64(statement_, at, static_cast<int64_t>(*value));
    }
    void BindJson(int at, const std::optional<device::DeviceConfiguration>& c) {
        if (c) Bind(at, ConfigurationToJson(*c).dump());
        else sqlite3_bind_null(statement_, at);
    }

    std::string Text(int column) const {
        const auto* text = sqlite3_column_text(statement_, column);
        return text ? reinterpret_cast<const char*>(text) : "";
    }
    bool IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
    int64_t Integer(int column) const { return sqlite3_column_int64(statement_, column); }
    std::optional<float> Real(int column) const {
        if (IsNull(column)) return std::nullopt;
        return static_cast<float>(sqlite3_column_double(statement_, column));
    }
    std::optional<device::DeviceConfiguration> Configuration(int column) const {
        if (IsNull(column)) return std::nullopt;
        return ConfigurationFromJson(nlohmann::json::parse(Text(column), nullptr, false));
    }

private:
    sqlite3_stmt* statement_ = nullptr;
};

std::string Execute(sqlite3* db, const char* sql, const std::string& what) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return {};
    std::string error = what + ": " + (message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    return error;
}

std::optional<int64_t> PragmaValue(sqlite3* db, const char* pragma) {
    Statement s(db, pragma);
    if (!s || sqlite3_step(s.get()) != SQLITE_ROW) return std::nullopt;
    return s.Integer(0);
}

// A write transaction taken at once, so that two writers wait for each other in the busy
// handler instead of failing; rolled back unless committed.
class WriteTransaction {
public:
    explicit WriteTransaction(sqlite3* db) : db_(db) { error_ = Execute(db, "BEGIN IMMEDIATE", "cannot start writing"); }
    ~WriteTransaction() {
        if (error_.empty() && !committed_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    const std::string& error() const { return error_; }
    std::string Commit() {
        std::string e = Execute(db_, "COMMIT", "cannot finish writing");
        committed_ = e.empty();
        return e;
    }

private:
    sqlite3* db_;
    std::string error_;
    bool committed_ = false;
};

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
    if (!s.IsNull(8)) r.serial = static_cast<uint16_t>(s.Integer(8));
    r.usbIndex = static_cast<uint32_t>(s.Integer(9));
    r.tag = s.Text(10);
    r.note = s.Text(11);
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

const std::string Insert = std::string("INSERT INTO records (") + Columns +
                           ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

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
