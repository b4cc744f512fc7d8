// The local history: one SQLite file per user, written by the window and the tool alike (WAL
// journal, one transaction per record, a busy time-out, so neither loses a record when both
// write). A file that is not a history of ours is reported and never touched: nothing here
// replaces, truncates or "repairs" it. Errors come back as text; nothing is thrown.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/Record.h"

struct sqlite3;

namespace history {

// The schema version this program writes; older files are migrated when opened.
constexpr int SchemaVersion = 3;
// Marks the file as a history of ours (PRAGMA application_id).
constexpr int32_t ApplicationId = 0x4B443434;  // "KD44"

struct Filter {
    std::optional<uint16_t> serial;
    std::optional<int64_t> sinceUtcMs;
    size_t limit = 0;  // 0: all
};

class HistoryStore {
public:
    enum class Access { Read, Write };

    // $XDG_DATA_HOME/kd4410/history.sqlite (~/.local/share/... when unset); "" when no home is known.
    static std::string DefaultPath();
    // False in a build without SQLite: then nothing is kept, and recording is silently left out.
    static bool KeptByThisBuild();

    // Opens the history at path, creating a missing file (and its folder) with the current
    // schema and migrating an older one. For writing, the file is checked first (PRAGMA
    // quick_check): a damaged file is left byte for byte and refused. Nothing (and the reason in
    // error) when it cannot be used.
    static std::unique_ptr<HistoryStore> Open(const std::string& path, std::string& error,
                                              Access access = Access::Read);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // Appends the records in one transaction (all or none), chaining each to the one before it:
    // sets id, previousHash and hash. "" or the reason they were not kept.
    std::string AppendAll(std::vector<Record>& records);
    std::string Append(Record& record);
    // The stored records matching filter (its limit ignored), newest first, one at a time;
    // each returns false to stop.
    std::string Scan(const Filter& filter, const std::function<bool(Record&)>& each);
    // Every stored record in the order it was appended, from the one after afterId on.
    std::string ScanInOrder(int64_t afterId, const std::function<bool(Record&)>& each);
    // The operations matching filter, newest first: started and ended records joined, a start
    // without an end as Result::Unknown, annotations applied (see Operations.h).
    std::string Query(const Filter& filter, std::vector<Record>& records);
    // Records not yet in the plant database, oldest first, and marking them sent (every record
    // up to and including throughId).
    std::string Unsent(size_t limit, std::vector<Record>& records);
    std::string MarkSent(int64_t throughId);
    // A consistent copy of the whole history (its write-ahead journal included) into a new file.
    std::string Backup(const std::string& to);

    const std::string& path() const { return path_; }

private:
    HistoryStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
    std::string Migrate();
    std::string ChainExisting();  // gives the records of an older schema their hashes
    std::string Select(const std::string& where, const std::vector<int64_t>& arguments, const std::string& order,
                       const std::function<bool(Record&)>& each);

    sqlite3* db_;
    std::string path_;
};

}  // namespace history
