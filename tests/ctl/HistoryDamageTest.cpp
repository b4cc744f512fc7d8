// A history damaged inside, not only at its head: random bytes over the middle of a file of
// several hundred records. The tool changes no transmitter then (its started record cannot be
// kept), leaves the file byte for byte for the audit, and says what is wrong when listing it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

#include "ctl/HistoryFile.h"
#include "history/HistoryStore.h"

namespace {

using namespace testsupport;

constexpr int Records = 600;

history::Record Sample(int i) {
    history::Record r;
    r.uid = "bench-" + std::to_string(i);
    r.timeUtcMs = 1'700'000'000'000 + i;
    r.user = "operator";
    r.host = "bench";
    r.program = "kd4410ctl";
    r.version = "1.0";
    r.serial = uint16_t(12345 + i % 7);
    r.operation = history::Operation::Read;
    device::DeviceConfiguration c;
    c.nominalRange = 100000;
    c.specificGravity = 1000;
    for (size_t k = 0; k < device::OutputCount; ++k) c.outputs[k] = {float(k) * 1000 + i, float(k) * 2000 + 500, 1};
    r.asFound = c;
    r.note = std::string(size_t(i % 50), 'n');
    return r;
}

class HistoryDamage : public ::testing::TestWithParam<bool> {
protected:
    Outcome Run(std::vector<std::string> args) {
        const std::map<std::string, std::string> env = {{"KD4410_SIM_EEPROM", folder / "eeprom.bin"},
                                                        {"LD_LIBRARY_PATH", ""},
                                                        {"XDG_STATE_HOME", folder / "state"},
                                                        {"XDG_DATA_HOME", folder / "data"}};
        args.insert(args.begin(), "--simulator");
        return RunProgram(BuiltFile(KD4410CTL), args, env, folder.text());
    }
    std::string HistoryPath() const { return folder / "data/kd4410/history.sqlite"; }

    TempFolder folder;
};

// On a page boundary (the page's header and cells' pointers) and half way into a page (record
// content only).
TEST_P(HistoryDamage, ChangesNothingAndLeavesTheFileByteForByte) {
    {
        std::string error;
        const auto store = history::HistoryStore::Open(HistoryPath(), error, history::HistoryStore::Access::Write);
        ASSERT_TRUE(store) << error;
        std::vector<history::Record> records;
        for (int i = 0; i < Records; ++i) records.push_back(Sample(i));
        ASSERT_EQ(store->AppendAll(records), "");
    }  // closed: the journal is folded into the file
    ASSERT_FALSE(std::filesystem::exists(HistoryPath() + "-wal"));
    std::string bytes = Slurp(HistoryPath());
    ASSERT_GT(bytes.size(), 64u * 4096) << "too small a history to damage in its middle";
    const size_t pageSize = (size_t(uint8_t(bytes[16])) << 8) | uint8_t(bytes[17]);
    size_t middle = bytes.size() / 2 / pageSize * pageSize;
    if (!GetParam()) middle += pageSize / 2;
    std::mt19937 random(4410);
    for (size_t i = 0; i < 512; ++i) bytes[middle + i] = char(random());
    std::ofstream(PathFromText(HistoryPath()), std::ios::binary | std::ios::trunc) << bytes;

    std::ofstream(folder / "f.cfg", std::ios::binary) << FleetConfigText(0);
    const std::string eeprom = Slurp(folder / "eeprom.bin");
    Outcome o = Run({"--json", "--all", "write", "f.cfg"});
    EXPECT_EQ(o.exit, 5) << o.out << o.err;
    EXPECT_NE(o.err.find("nothing changed, because its record could not be kept"), std::string::npos) << o.err;
    EXPECT_EQ(Slurp(folder / "eeprom.bin"), eeprom) << "the transmitter was changed without its record";
    EXPECT_EQ(Slurp(HistoryPath()), bytes) << "the damaged history was changed";
    EXPECT_FALSE(std::filesystem::exists(HistoryPath() + "-wal") &&
                 std::filesystem::file_size(HistoryPath() + "-wal") > 0)
        << "something was written beside the damaged history";

    o = Run({"history"});
    EXPECT_NE(o.exit, 0) << "the listing of a damaged history looks whole:\n" << o.out.substr(0, 2000);
    EXPECT_NE(o.err.find("malformed"), std::string::npos) << o.err;
    EXPECT_EQ(Slurp(HistoryPath()), bytes);
}

INSTANTIATE_TEST_SUITE_P(Damage, HistoryDamage, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "OnAPageBoundary" : "InsideAPage"; });

}  // namespace
