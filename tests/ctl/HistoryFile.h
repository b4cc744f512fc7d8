// The tool's history file as the tests look into it: straight through SQLite, beside the tool,
// never through the code under test. Also the tool started as a child that the test may kill,
// and the fleet's EEPROM files.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ctl/ToolRunner.h"

namespace testsupport {

class HistoryFile {
public:
    // The history at path, opened for reading only when it is there; ok() false otherwise.
    explicit HistoryFile(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
        } else {
            sqlite3_busy_timeout(db_, 10000);
        }
    }
    ~HistoryFile() { sqlite3_close(db_); }
    HistoryFile(const HistoryFile&) = delete;
    HistoryFile& operator=(const HistoryFile&) = delete;
    bool ok() const { return db_ != nullptr; }

    // The first column of each row of sql as text (NULL as "").
    std::vector<std::string> Column(const std::string& sql) const {
        std::vector<std::string> values;
        if (!db_) return values;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return {"error: " + Error()};
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(s)) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(s, 0);
            values.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
        }
        if (step != SQLITE_DONE) values.push_back("error: " + Error());
        sqlite3_finalize(s);
        return values;
    }
    int64_t Number(const std::string& sql) const {
        const std::vector<std::string> v = Column(sql);
        return v.empty() || v[0].rfind("error", 0) == 0 ? -1 : std::stoll(v[0]);
    }
    // PRAGMA integrity_check's first answer: "ok" when the file is sound.
    std::string Integrity() const {
        const std::vector<std::string> v = Column("PRAGMA integrity_check");
        return v.empty() ? "no answer" : v[0];
    }

private:
    std::string Error() const { return sqlite3_errmsg(db_); }
    sqlite3* db_ = nullptr;
};

// Two configuration files that differ in output 1's lower value, neither the factory's: writing
// them in turn makes every write really write.
inline std::string FleetConfigText(int k) {
    return std::string("*** KD4410 CONFIG ***\r\np\r\n1000\r\n40000\r\n") + (k % 2 ? "22000" : "21000") +
           "\r\n1\r\n80000\r\n60000\r\n2\r\n70000\r\n30000\r\n3\r\n90000\r\n10000\r\n4\r\n";
}

// The EEPROM file of the simulated unit at index (0: first, as the simulated library names them).
inline std::string UnitEeprom(const TempFolder& folder, int index) {
    return index == 0 ? folder / "eeprom.bin" : folder / ("eeprom-" + std::to_string(index + 1) + ".bin");
}

}  // namespace testsupport
