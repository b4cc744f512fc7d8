// The plant database against a real PostgreSQL server started by this program: records kept to
// the bit, each once, never overwritten; sent after the local file took them, from the recorder
// and from kd4410ctl, also after the server was down.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "ctl/ToolRunner.h"
#include "history/Operations.h"
#include "history/Recorder.h"
#include "history/PlantTestServer.h"
#include "support/TempFolder.h"

namespace history {
namespace {

using namespace planttest;
using testsupport::TempFolder;

std::vector<Record> RawRecords(const std::string& url, const Filter& filter = {}) {
    std::vector<Record> records;
    PlantDatabase plant(url);
    EXPECT_EQ(plant.Scan(filter,
                         [&records](Record& r) {
                             records.push_back(std::move(r));
                             return true;
                         }),
              "");
    return records;
}

// The operations the plant holds, as the tool lists them.
std::vector<Record> PlantOperations(const std::string& url, const Filter& filter = {}) {
    return FoldOperations(RawRecords(url, filter));
}

std::unique_ptr<PlantSink> Opener(const std::string& url, std::string& error) { return MakePlantDatabase(url, error); }

uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

class PlantRecords : public PlantTest {
protected:
    TempFolder folder;
};

// What the plant gives back hashes as what was sent: every float to the bit (-0, the smallest
// denormal, the largest float, the infinities; NaN stays NaN), every time to the millisecond
// (also before 1970), texts with quotes, backslashes and letters beyond ASCII, absent values absent.
TEST_F(PlantRecords, EveryFieldComesBackSoThatItsHashHolds) {
    const std::string url = Database("round_trip");
    // A server that rounds floats in its output unless the client asks for them exact.
    ASSERT_EQ(Sql(url, "ALTER DATABASE round_trip SET extra_float_digits = 0").state, "");
    PlantDatabase plant(url);
    const Record full = FullRecord("full-1");
    Record bare;
    bare.uid = "bare-1";
    bare.timeUtcMs = full.timeUtcMs + 1;
    bare.hash = ContentHash(bare);
    const SendOutcome sent = plant.Send({full, bare});
    ASSERT_EQ(sent.error, "");
    EXPECT_TRUE(sent.collisions.empty());

    std::vector<Record> back;
    ASSERT_EQ(plant.Fetch({"full-1", "bare-1", "absent"}, back), "");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].uid, "bare-1") << "newest first";
    for (size_t i = 0; i < 2; ++i) {
        const Record& original = i == 0 ? bare : full;
        EXPECT_EQ(CanonicalContent(back[i]), CanonicalContent(original));
        EXPECT_EQ(ContentHash(back[i]), original.hash);
        EXPECT_EQ(back[i].hash, original.hash);
    }
    const Record& r = back[1];
    EXPECT_EQ(Bits(r.asFound->outputs[0].lower), Bits(-0.0f));
    EXPECT_EQ(Bits(r.asFound->outputs[0].higher), Bits(std::numeric_limits<float>::denorm_min()));
    EXPECT_TRUE(std::isnan(r.asFound->outputs[2].lower));
    EXPECT_EQ(Bits(*r.zeroOffsetBefore), Bits(-0.0f));
    EXPECT_TRUE(std::isnan(*r.zeroOffsetAfter));
    EXPECT_EQ(r.asFoundTimeUtcMs, -1500);
    EXPECT_FALSE(back[0].serial);
    EXPECT_FALSE(back[0].asFound);

    // The filters, to the millisecond.
    EXPECT_EQ(RawRecords(plant.url(), {65535, full.timeUtcMs, 0}).size(), 1u);
    EXPECT_EQ(RawRecords(plant.url(), {65535, full.timeUtcMs + 1, 0}).size(), 0u);
    EXPECT_EQ(RawRecords(plant.url(), {std::nullopt, full.timeUtcMs + 1, 0}).size(), 1u);
}

// A uid the plant holds with other content is reported and left as it is; the same record sent
// again (its answer lost) is taken once.
TEST_F(PlantRecords, ACollidingUidIsReportedAndNeverOverwritten) {
    PlantDatabase plant(Database("collision"));
    const Record first = FullRecord("same-uid");
    ASSERT_EQ(plant.Send({first}).error, "");
    Record other = first;
    other.tag = "PT-999";
    other.hash = ContentHash(other);
    Record second = FullRecord("second");
    SendOutcome outcome = plant.Send({other, second});
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.collisions, std::vector<std::string>{"same-uid"});

    std::vector<Record> stored;
    ASSERT_EQ(plant.Fetch({"same-uid", "second"}, stored), "");
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].uid, "same-uid");
    EXPECT_EQ(stored[1].tag, first.tag);
    EXPECT_EQ(stored[1].hash, first.hash);

    outcome = plant.Send({first, second});
    EXPECT_EQ(outcome.error, "");
    EXPECT_TRUE(outcome.collisions.empty());
    EXPECT_EQ(Sql(plant.url(), "SELECT count(*) FROM kd4410_records").value, "2");
}

Record WriteRecord(uint16_t serial) {
    Record r;
    r.serial = serial;
    r.operation = Operation::Write;
    r.result = Result::Verified;
    r.tag = "PT-101";
    device::DeviceConfiguration found;
    found.nominalRange = 250000;
    found.specificGravity = 1000;
    found.outputs[0] = {20000, 40000, 1};
    device::DeviceConfiguration left = found;
    left.outputs[0].lower = 25000.5f;
    left.outputs[3].higher = std::nanf("");
    r.asFound = found;
    r.asLeft = left;
    r.zeroOffsetBefore = 1.5f;
    r.fileName = "a.cfg";
    r.fileSha256 = std::string(64, 'a');
    return r;
}

TEST_F(PlantRecords, TakesEachRecordOnceWithEveryFieldAndItsNewestTag) {
    const std::string url = Database("recorder");
    Recorder recorder("kd4410", "23.0", folder / "history.sqlite", url, Opener);
    Record first = WriteRecord(12345);
    ASSERT_TRUE(recorder.Add(first).none());
    Record second = WriteRecord(12346);
    second.result = Result::Failed;
    second.failedStep = "the write: specific gravity and outputs 1-4 not written";
    second.asLeft.reset();
    ASSERT_TRUE(recorder.Add(second).none());
    ASSERT_TRUE(recorder.Sync().none());

    std::vector<Record> records = PlantOperations(url, {12345, std::nullopt, 0});
    ASSERT_EQ(records.size(), 1u);
    const Record& r = records[0];
    EXPECT_EQ(r.uid, first.uid);
    EXPECT_EQ(r.timeUtcMs, first.timeUtcMs);
    EXPECT_EQ(r.user, first.user);
    EXPECT_EQ(r.host, first.host);
    EXPECT_EQ(r.program, "kd4410");
    EXPECT_EQ(r.tag, "PT-101");
    EXPECT_EQ(r.result, Result::Verified);
    ASSERT_TRUE(r.asFound && r.asLeft);
    EXPECT_EQ(r.asFound->outputs[0].lower, 20000.0f);
    EXPECT_EQ(r.asLeft->outputs[0].lower, 25000.5f);
    EXPECT_TRUE(std::isnan(r.asLeft->outputs[3].higher));
    EXPECT_EQ(r.zeroOffsetBefore, 1.5f);
    EXPECT_FALSE(r.zeroOffsetAfter);
    EXPECT_EQ(r.fileSha256, first.fileSha256);

    records = PlantOperations(url);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].failedStep, second.failedStep);
    EXPECT_FALSE(records[0].asLeft);

    // A tag given afterwards reaches the plant database as an annotation of the record, which
    // stays as it was.
    ASSERT_TRUE(recorder.Annotate(first, "PT-202", "moved").none());
    size_t sent = 0;
    EXPECT_TRUE(recorder.Sync(&sent).none());
    EXPECT_EQ(sent, 1u);
    records = PlantOperations(url, {12345, std::nullopt, 0});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].tag, "PT-202");
    EXPECT_EQ(records[0].note, "moved");
    std::vector<Record> raw;
    ASSERT_EQ(PlantDatabase(url).Fetch({first.uid}, raw), "");
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_EQ(raw[0].tag, "PT-101");
}

TEST_F(PlantRecords, ABenchWhoseServerIsDownLosesNothingAndCatchesUp) {
    const std::string url = Database("server_down");
    Recorder recorder("kd4410", "23.0", folder / "history.sqlite", url, Opener);
    Record before = WriteRecord(1);
    ASSERT_TRUE(recorder.Add(before).none());
    size_t sent = 0;
    ASSERT_TRUE(recorder.Sync(&sent).none());
    EXPECT_EQ(sent, 1u);

    ASSERT_TRUE(Server().Stop());
    Record whileDown[2] = {WriteRecord(2), WriteRecord(3)};
    for (Record& r : whileDown) EXPECT_EQ(recorder.Add(r).local, "");
    std::string error;
    std::vector<Record> local;
    ASSERT_EQ(recorder.Store(error)->Query({}, local), "");
    EXPECT_EQ(local.size(), 3u);
    EXPECT_NE(recorder.Sync(&sent).plant, "");
    EXPECT_EQ(sent, 0u);

    ASSERT_TRUE(Server().Start());
    EXPECT_TRUE(recorder.Sync(&sent).none());
    EXPECT_EQ(sent, 2u);
    EXPECT_EQ(PlantOperations(url).size(), 3u);
    EXPECT_TRUE(recorder.Sync(&sent).none());
    EXPECT_EQ(sent, 0u);
}

// kd4410ctl with --database: its write reaches the plant database; with the server down the
// write still succeeds, the problem goes to stderr, and history --sync sends it later.
TEST_F(PlantRecords, TheToolRecordsIntoThePlantDatabaseAndSyncsLater) {
    const std::string url = Database("tool");
    const std::map<std::string, std::string> env = {{"KD4410_SIM_EEPROM", folder / "eeprom.bin"},
                                                    {"LD_LIBRARY_PATH", ""},
                                                    {"XDG_STATE_HOME", folder / "state"},
                                                    {"XDG_DATA_HOME", folder / "data"}};
    const auto tool = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "--simulator");
        return testsupport::RunProgram(KD4410CTL, args, env, folder.path().string());
    };
    testsupport::Outcome o = tool({"read", "-o", "a.cfg"});
    ASSERT_EQ(o.exit, 0) << o.err;
    o = tool({"--database", url, "--tag", "PT-101", "write", "a.cfg"});
    ASSERT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(o.err, "");
    std::vector<Record> records = PlantOperations(url);
    ASSERT_EQ(records.size(), 2u);  // the read's record went along with the write's
    EXPECT_EQ(records[0].operation, Operation::Write);
    EXPECT_EQ(records[0].tag, "PT-101");
    EXPECT_EQ(records[0].result, Result::Verified);

    ASSERT_TRUE(Server().Stop());
    o = tool({"--database", url, "zero", "--yes"});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_NE(o.err.find("kd4410ctl: history: "), std::string::npos) << o.err;
    ASSERT_TRUE(Server().Start());
    EXPECT_EQ(PlantOperations(url).size(), 2u);
    o = tool({"--database", url, "history", "--sync"});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(o.out, "2 records sent to the plant database\n");  // the zero correction's start and end
    records = PlantOperations(url);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].operation, Operation::ZeroCorrection);
    o = tool({"--database", url, "--serial", "12345", "history"});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_NE(o.out.find("zero  verified"), std::string::npos) << o.out;
}

}  // namespace
}  // namespace history

namespace history {
namespace {

// A backlog longer than one batch goes over whole, and the plant streams it back newest first
// across its fetches, stopping where the reader stops.
TEST_F(PlantRecords, ABacklogOfManyBatchesIsSentWholeAndStreamedBackInOrder) {
    const std::string url = Database("many_batches");
    Recorder recorder("kd4410", "23.0", folder / "history.sqlite", "", Opener);
    std::vector<Record> backlog;
    for (int i = 0; i < 1234; ++i) {
        Record r = WriteRecord(static_cast<uint16_t>(i % 7));
        recorder.Stamp(r);
        r.timeUtcMs = 1'700'000'000'000 + i;
        backlog.push_back(std::move(r));
    }
    ASSERT_TRUE(recorder.AddStamped(backlog).none());
    Recorder sender("kd4410", "23.0", folder / "history.sqlite", url, Opener);
    size_t sent = 0;
    ASSERT_TRUE(sender.Sync(&sent).none());
    EXPECT_EQ(sent, backlog.size());

    const std::vector<Record> all = RawRecords(url);
    ASSERT_EQ(all.size(), backlog.size());
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].uid, backlog[backlog.size() - 1 - i].uid) << i;
    size_t taken = 0;
    PlantDatabase plant(url);
    EXPECT_EQ(plant.Scan({}, [&taken](Record&) { return ++taken < 30; }), "");
    EXPECT_EQ(taken, 30u);
}

}  // namespace
}  // namespace history
