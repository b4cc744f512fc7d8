// The few pieces of SQLite's C API the history uses, each owning what it opens: a prepared
// statement finalized on every path, a write transaction rolled back unless committed, and
// errors as text.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "history/RecordJson.h"

namespace history::sqlite {

// Builds "what: " followed by SQLite's message for the connection; with no connection at all the
// text reads "out of memory".
inline std::string Message(sqlite3* db, const std::string& what) {
    return what + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
}

// A prepared statement, finalized on every path.
class Statement {
public:
    // A failed prepare leaves statement_ null, which operator bool reports, so test the object
    // before stepping; finalizing a null statement does nothing in SQLite.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr); }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return statement_ != nullptr; }
    sqlite3_stmt* get() const { return statement_; }

    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may go away before the statement
    // runs; positions count from 1.
    void Bind(int at, const std::string& text) { sqlite3_bind_text(statement_, at, text.data(), int(text.size()), SQLITE_TRANSIENT); }
    void Bind(int at, int64_t value) { sqlite3_bind_int64(statement_, at, value); }
    template <typename T>
    void BindOptional(int at, const std::optional<T>& value) {
        // An empty optional binds NULL; floating types bind as REAL, any other type converts to a
        // 64-bit integer.
        if (!value) sqlite3_bind_null(statement_, at);
        else if constexpr (std::is_floating_point_v<T>) sqlite3_bind_double(statement_, at, *value);
        else sqlite3_bind_int64(statement_, at, static_cast<int64_t>(*value));
    }
    // A configuration is stored as JSON text, or NULL when absent; Configuration() reads it back.
    void BindJson(int at, const std::optional<device::DeviceConfiguration>& c) {
        if (c) Bind(at, ConfigurationToJson(*c).dump());
        else sqlite3_bind_null(statement_, at);
    }

    std::string Text(int column) const {
        const auto* text = sqlite3_column_text(statement_, column);
        // A NULL column gives an empty string too, so use IsNull to tell NULL from empty text.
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
        // Parsing with exceptions off yields a discarded value for malformed text instead of
        // throwing.
        return ConfigurationFromJson(nlohmann::json::parse(Text(column), nullptr, false));
    }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// Returns an empty string on success, else the labelled message; SQLite's own message buffer is
// freed here.
inline std::string Execute(sqlite3* db, const char* sql, const std::string& what) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return {};
    std::string error = what + ": " + (message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    return error;
}

// The first column of the first row, or nothing when the statement cannot be prepared or yields no
// row.
inline std::optional<int64_t> PragmaValue(sqlite3* db, const char* pragma) {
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
        // Rolls back only a transaction that actually began and was not committed.
        if (error_.empty() && !committed_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    const std::string& error() const { return error_; }
    std::string Commit() {
        std::string e = Execute(db_, "COMMIT", "cannot finish writing");
        // A failed COMMIT leaves committed_ false, so the destructor still rolls back.
        committed_ = e.empty();
        return e;
    }

private:
    sqlite3* db_;
    std::string error_;
    bool committed_ = false;
};

}  // namespace history::sqlite
