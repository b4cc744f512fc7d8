// The EEPROM layout and its little-endian encoding.
#include <gtest/gtest.h>
#include <vector>

#include "device/ByteCodec.h"
#include "device/EepromMap.h"

namespace {

// Record i starts at 67 + 9·i, with higher at +4 and mode at +8. The last record ends at 94 + 9 =
// 103, which must be the end of the 36-byte block.
TEST(EepromMap, OutputRecordsLieWhereTheTransmitterKeepsThem) {
    const uint32_t lowerAt[] = {67, 76, 85, 94};
    for (size_t i = 0; i < device::OutputCount; ++i) {
        EXPECT_EQ(device::OutputRecordAddress(i), lowerAt[i]);
        EXPECT_EQ(device::OutputRecordAddress(i) + device::OutputRecordHigherOffset, lowerAt[i] + 4);
        EXPECT_EQ(device::OutputRecordAddress(i) + device::OutputRecordModeOffset, lowerAt[i] + 8);
    }
    // This equality keeps OutputRecordSize, OutputCount and eeOutputsLength consistent with each
    // other.
    EXPECT_EQ(device::OutputRecordAddress(3) + device::OutputRecordSize, device::eeOutputs + device::eeOutputsLength);
    EXPECT_EQ(device::eeNominalRange + 4, device::eeSpecificGravity);
    EXPECT_EQ(device::EepromImageSize, 65535u);
}

TEST(EepromMap, RecordIsLowerHigherModeInLittleEndianFloats) {
    uint8_t bytes[9] = {};
    device::StoreOutputRecord(bytes, {1000.0f, -5000.0f, 3});
    const uint8_t expected[9] = {0x00, 0x00, 0x7A, 0x44, 0x00, 0x40, 0x9C, 0xC5, 0x03};
    EXPECT_TRUE(std::equal(std::begin(bytes), std::end(bytes), std::begin(expected)));
    const device::OutputRecord back = device::LoadOutputRecord(expected);
    EXPECT_EQ(back.lower, 1000.0f);
    EXPECT_EQ(back.higher, -5000.0f);
    EXPECT_EQ(back.mode, 3);
}

// Values are stored low byte first: StoreU32LE puts 0x78 in word[0] and 0x12 in word[3]. Erased
// bytes FF FF load as 65535, not as a sentinel.
TEST(EepromMap, CodecReadsUnsignedAndFloatValues) {
    const uint8_t serial[] = {0x39, 0x30};
    EXPECT_EQ(device::LoadU16LE(serial), 12345);
    const uint8_t erased[] = {0xFF, 0xFF};
    EXPECT_EQ(device::LoadU16LE(erased), 65535);
    uint8_t word[4];
    device::StoreU32LE(word, 0x12345678);
    EXPECT_EQ(word[0], 0x78);
    EXPECT_EQ(word[3], 0x12);
    EXPECT_EQ(device::LoadU32LE(word), 0x12345678u);
    device::StoreFloatLE(word, 998.2f);
    EXPECT_EQ(device::LoadFloatLE(word), 998.2f);
}

// Only bytes 0 and 1 decide: FF FF counts as erased whatever follows, while FF FE does not, even
// with FF in the rest.
TEST(EepromMap, ErasedSpecificGravityLooksOnlyAtItsFirstTwoBytes) {
    const std::vector<std::pair<std::vector<uint8_t>, bool>> cases = {
        {{0xFF, 0xFF, 0x00, 0x00}, true},
        {{0xFF, 0xFF, 0x7A, 0x44}, true},
        {{0xFF, 0xFE, 0xFF, 0xFF}, false},
        {{0x00, 0x00, 0x7A, 0x44}, false},
    };
    for (const auto& [bytes, erased] : cases) EXPECT_EQ(device::IsErasedSpecificGravity(bytes.data()), erased);
}

}  // namespace
