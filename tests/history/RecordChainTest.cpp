// The records an auditor relies on: started and ended records read as one operation, a start
// without an end read as interrupted, annotations instead of edits, the hash chain that shows
// any change, a damaged file never written to, and a backup that forgets no journal.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "history/Chain.h"
#include "history/HistoryStore.h"
#include "history/Operations.h"
#include "history/Recorder.h"
#include "history/Report.h"
#include "support/SmallFileLimit.h"
#include "support/TempFolder.h"

namespace history {
namespace {

using testsupport::TempFolder;

Record Make(Phase phase, const std::string& uid, int64_t time, const std::string& refersTo = {}) {
    Record r;
    r.phase = phase;
    r.uid = uid;
    r.timeUtcMs = time;
    r.refersTo = refersTo;
    r.serial = 12345;
    r.operation = Operation::Write;
    r.result = phase == Phase::Started ? Result::Started : Result::Verified;
    return r;
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int Exec(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc;
}

TEST(Operations, StartsMeetTheirEndsAndAnnotationsAndAStartAloneIsUnknown) {
    Record done = Make(Phase::Started, "a", 1000);
    done.asFound = device::DeviceConfiguration{};
    Record end = Make(Phase::Ended, "a-end", 1500, "a");
    end.asLeft = device::DeviceConfiguration{};
    end.asLeft->nominalRange = 7;
    end.result = Result::Failed;
    end.failedStep = "the write: outputs";
    Record lone = Make(Phase::Started, "b", 2000);
    Record read = Make(Phase::Whole, "c", 3000);
    read.result = Result::Done;
    read.tag = "old";
    Record edit1 = Make(Phase::Annotation, "e1", 4000, "c");
    edit1.tag = "PT-1";
    Record edit2 = Make(Phase::Annotation, "e2", 5000, "c");
    edit2.tag = "PT-2";
    edit2.note = "moved";

    const std::vector<Record> folded = FoldOperations({edit2, edit1, read, lone, end, done});
    ASSERT_EQ(folded.size(), 3u);
    EXPECT_EQ(folded[0].uid, "c");
    EXPECT_EQ(folded[0].tag, "PT-2");
    EXPECT_EQ(folded[0].note, "moved");
    ASSERT_EQ(folded[0].annotations.size(), 2u);
    EXPECT_EQ(folded[0].annotations[0].uid, "e2");
    EXPECT_EQ(folded[1].uid, "b");
    EXPECT_EQ(folded[1].result, Result::Unknown);
    EXPECT_STREQ(ResultName(folded[1].result), "interrupted \u2014 outcome unknown");
    EXPECT_EQ(folded[2].uid, "a");
    EXPECT_EQ(folded[2].result, Result::Failed);
    EXPECT_EQ(folded[2].failedStep, "the write: outputs");
    ASSERT_TRUE(folded[2].asLeft && folded[2].asFound);
    EXPECT_EQ(folded[2].asLeft->nominalRange, 7);
    EXPECT_EQ(folded[2].lastUid, "a-end");
}

class Chain : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        auto store = HistoryStore::Open(path, error, HistoryStore::Access::Write);
        ASSERT_TRUE(store) << error;
        for (int i = 0; i < 5; ++i) {
            Record r = Make(i % 2 ? Phase::Ended : Phase::Started, "r" + std::to_string(i), 1000 + i,
                            i % 2 ? "r" + std::to_string(i - 1) : "");
            ASSERT_EQ(store->Append(r), "");
        }
    }
    // The first break the chain shows, or "" when it holds.
    std::string FirstBreak() {
        std::string error;
        auto store = HistoryStore::Open(path, error);
        EXPECT_TRUE(store) << error;
        ChainCheck check;
        std::string broken;
        EXPECT_EQ(store->ScanInOrder(0, [&](Record& r) {
            if (auto e = check.Next(r)) broken = *e;
            return broken.empty();
        }), "");
        return broken;
    }
    TempFolder folder;
    const std::string path = folder / "history.sqlite";
};

TEST_F(Chain, HoldsUntilARecordIsChangedRemovedOrAdded) {
    EXPECT_EQ(FirstBreak(), "");
    // The records refuse to be changed or removed through SQL...
    EXPECT_NE(Exec(path, "UPDATE records SET result = 'verified' WHERE id = 3"), SQLITE_OK);
    EXPECT_NE(Exec(path, "DELETE FROM records WHERE id = 3"), SQLITE_OK);
    // ...and whoever removes that guard is found out by the chain.
    struct Case {
        const char* name;
        const char* sql;
        const char* found;
    } const cases[] = {
        {"one field", "UPDATE records SET result = 'failed' WHERE id = 3", "record 3 (r2) has been changed"},
        {"the operator", "UPDATE records SET user = 'mallory' WHERE id = 2", "record 2 (r1) has been changed"},
        {"a record removed", "DELETE FROM records WHERE id = 3", "record 4 (r3) does not follow"},
        {"a record inserted", "INSERT INTO records (uid, time_utc_ms, utc_offset_min, user, host, program, version,"
                              " usb_index, tag, note, operation, result, failed_step, file_name, file_sha256)"
                              " VALUES ('x', 1, 0, '', '', '', '', 0, '', '', 'read', 'done', '', '', '')",
         "record 6 (x) does not follow"},
    };
    const std::string pristine = Bytes(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        { std::ofstream(path, std::ios::binary | std::ios::trunc) << pristine; }
        ASSERT_EQ(Exec(path, "DROP TRIGGER records_never_updated; DROP TRIGGER records_never_deleted"), SQLITE_OK);
        ASSERT_EQ(Exec(path, c.sql), SQLITE_OK);
        EXPECT_NE(FirstBreak().find(c.found), std::string::npos) << FirstBreak();
    }
}

TEST_F(Chain, ADamagedFileIsNeverWrittenAndLeftByteForByte) {
    // Enough records for pages in the middle of the file.
    {
        std::string error;
        auto store = HistoryStore::Open(path, error, HistoryStore::Access::Write);
        std::vector<Record> many;
        for (int i = 0; i < 400; ++i) many.push_back(Make(Phase::Whole, "m" + std::to_string(i), 5000 + i));
        for (Record& r : many) r.note = std::string(200, 'n');
        ASSERT_EQ(store->AppendAll(many), "");
    }
    ASSERT_EQ(Exec(path, "PRAGMA wal_checkpoint(TRUNCATE)"), SQLITE_OK);
    std::string bytes = Bytes(path);
    std::mt19937 random(7);
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 512; ++i) bytes[i] = static_cast<char>(random());
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes; }

    std::string error;
    EXPECT_FALSE(HistoryStore::Open(path, error, HistoryStore::Access::Write));
    EXPECT_NE(error.find("is damaged"), std::string::npos) << error;
    Recorder recorder("test", "1", path);
    Record r = Make(Phase::Started, "", 0);
    EXPECT_NE(recorder.Begin(r).local, "");
    EXPECT_EQ(Bytes(path), bytes);
}

TEST_F(Chain, ABackupHoldsWhatOnlyTheJournalHolds) {
    std::string error;
    auto store = HistoryStore::Open(path, error, HistoryStore::Access::Write);
    ASSERT_TRUE(store) << error;
    Record late = Make(Phase::Whole, "late", 9000);
    ASSERT_EQ(store->Append(late), "");  // in the -wal file while the store stays open
    ASSERT_TRUE(std::filesystem::exists(path + "-wal"));
    const std::string copy = folder / "copy.sqlite";
    ASSERT_EQ(store->Backup(copy), "");
    EXPECT_NE(store->Backup(copy), "");  // never over an existing file
    EXPECT_FALSE(std::filesystem::exists(copy + "-wal"));
    auto restored = HistoryStore::Open(copy, error);
    ASSERT_TRUE(restored) << error;
    std::vector<Record> records;
    ASSERT_EQ(restored->Scan({}, [&](Record& r) {
        records.push_back(r);
        return true;
    }), "");
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0].uid, "late");
    EXPECT_EQ(records[0].hash, late.hash);
}

TEST(Recorder, RecordsArrivingTogetherAreAllKeptInOneChain) {
    TempFolder folder;
    const std::string path = folder / "history.sqlite";
    Recorder recorder("test", "1", path);
    constexpr int Threads = 16;
    std::vector<Record> started(Threads);
    std::atomic<int> failures{0};
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < Threads; ++i)
            threads.emplace_back([&, i] {
                started[size_t(i)].serial = static_cast<uint16_t>(i);
                Record ended;
                if (!recorder.Begin(started[size_t(i)]).none() || !recorder.End(started[size_t(i)], ended).none())
                    ++failures;
            });
    }
    EXPECT_EQ(failures, 0);
    std::string error;
    auto store = HistoryStore::Open(path, error);
    std::vector<Record> operations;
    ASSERT_EQ(store->Query({}, operations), "");
    ASSERT_EQ(operations.size(), size_t(Threads));
    for (const Record& r : operations) EXPECT_EQ(r.result, Result::Done) << r.uid;
    ChainCheck check;
    EXPECT_EQ(store->ScanInOrder(0, [&](Record& r) { return !check.Next(r); }), "");
    EXPECT_EQ(check.checked(), size_t(2 * Threads));
}

TEST(Recorder, AFullDiskIsReportedAndTheNextRecordIsKeptOnceThereIsRoom) {
    KD4410_SKIP_WITHOUT_FILE_SIZE_LIMIT();
    TempFolder folder;
    const std::string path = folder / "history.sqlite";
    Recorder recorder("test", "1", path);
    Record first;
    ASSERT_TRUE(recorder.Add(first).none());
    {
        testsupport::SmallFileLimit limit(Bytes(path).size() + Bytes(path + "-wal").size());
        Record big;
        big.note = std::string(200000, 'x');
        EXPECT_NE(recorder.Add(big).local, "");
    }
    Record after;
    EXPECT_TRUE(recorder.Add(after).none());
}

}  // namespace
}  // namespace history

namespace history {
namespace {

// A write that began after the verified one and has no end must not hide behind it.
TEST(Report, AWriteWithoutAnEndAfterTheVerifiedOneIsShownAsSuch) {
    Record verified = Make(Phase::Started, "w1", 1000);
    verified.asFound = device::DeviceConfiguration{};
    Record verifiedEnd = Make(Phase::Ended, "w1-end", 1100, "w1");
    verifiedEnd.asLeft = device::DeviceConfiguration{};
    verifiedEnd.hash = "0123456789abcdef0123";
    Record lost = Make(Phase::Started, "w2", 2000);
    lost.asFound = device::DeviceConfiguration{};
    const std::optional<ReportContent> content = ChooseReportContent(FoldOperations({lost, verifiedEnd, verified}));
    ASSERT_TRUE(content);
    EXPECT_EQ(content->configuration.uid, "w1");
    ASSERT_TRUE(content->laterWrite);
    EXPECT_EQ(content->laterWrite->result, Result::Unknown);
    const std::string html = ReportHtml(*content, {});
    EXPECT_NE(html.find("Interrupted \u2014 outcome unknown"), std::string::npos);
    EXPECT_NE(html.find("0123456789abcdef"), std::string::npos);  // the record's short hash
}

}  // namespace
}  // namespace history
