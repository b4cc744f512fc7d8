// The read, write and zero-correction conversations of the core, frame by frame.
#include <cmath>
#include <limits>

#include "device/Configuration.h"
#include "device/Zero.h"
#include "device/Fix64usb.h"
#include "support/TransmitterLinkFixture.h"

namespace {

using namespace testsupport;

class Transfer : public TransmitterLinkFixture {
protected:
    device::EepromImage image{};
};

// The expected read conversation: command 2, an 8-byte read at 890, the whole 36-byte output block
// at 67, then the four records field by field, 4, 4 and 1 bytes each at a 9-byte stride, and
// command 1 last.
const std::vector<Exchange> CompleteRead = {
    Command(2),    Read(890, 8), Read(67, 36), Read(67, 4), Read(71, 4), Read(75, 1), Read(76, 4), Read(80, 4),
    Read(84, 1),   Read(85, 4),  Read(89, 4),  Read(93, 1), Read(94, 4), Read(98, 4), Read(102, 1), Command(1)};

// Output 4's mode byte lies at OutputRecordAddress(3) + 8, which is 94 + 8 = 102, so the 7 stored
// there must come back as outputs[3].mode.
TEST_F(Transfer, ReadHandsOnEveryFieldInTheConversationsOrder) {
    SetEepromFloat(device::eeSpecificGravity, 998.5f);
    model.eeprom()[device::OutputRecordAddress(3) + 8] = 7;
    device::ConfigurationCollector collector;
    link->ReadConfiguration(0, image, collector);
    EXPECT_EQ(TakeExchanges(), CompleteRead);
    EXPECT_EQ(usb.closes.size(), 2u);  // the pipes were re-opened first
    // Each of the four outputs contributes three fields, lower, higher and mode, giving 12.
    EXPECT_EQ(collector.fieldsRead, 12);
    EXPECT_EQ(collector.configuration.nominalRange, 100000.0f);
    EXPECT_EQ(collector.configuration.specificGravity, 998.5f);
    EXPECT_EQ(collector.configuration.outputs[1].lower, 60000.0f);
    EXPECT_EQ(collector.configuration.outputs[1].higher, 80000.0f);
    EXPECT_EQ(collector.configuration.outputs[2].mode, 3);
    EXPECT_EQ(collector.configuration.outputs[3].mode, 7);
    // The image receives exactly the device bytes 67 to 102, the span of the four records.
    EXPECT_TRUE(std::equal(&image[67], &image[103], &model.eeprom()[67]));
}

// Tracing CompleteRead: exchange 10 is Read(85, 4), the first field of output 3, so only outputs 1
// and 2 were read, 2 × 3 = 6 fields, while the block read at exchange 3 had already succeeded.
TEST_F(Transfer, AReadFailingAtExchange10HasHandedOnOutputs1And2Only) {
    SilentAfter(9);
    device::ConfigurationCollector collector;
    EXPECT_THROW(link->ReadConfiguration(0, image, collector), device::DeviceError);
    EXPECT_EQ(TakeExchanges().size(), 10u);
    EXPECT_TRUE(collector.blocksRead);
    EXPECT_EQ(collector.fieldsRead, 6);
}

TEST_F(Transfer, AnErasedSpecificGravityCountsAsZeroAndOutOfRange) {
    model.eeprom()[894] = 0xFF;
    model.eeprom()[895] = 0xFF;
    model.eeprom()[896] = 0;
    model.eeprom()[897] = 0;
    device::ConfigurationCollector collector;
    link->ReadConfiguration(0, image, collector);
    EXPECT_EQ(collector.configuration.specificGravity, 0.0f);
    for (float density : {0.0f, 9.99f, 100000.5f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_FALSE(device::IsValidSpecificGravity(density)) << density;
    for (float density : {10.0f, 1000.0f, 100000.0f}) EXPECT_TRUE(device::IsValidSpecificGravity(density)) << density;
}

// The write sends the gravity as 4 bytes at 894 and then all four records in a single 36-byte
// write at 67, built with the same 9-byte layout the expected block uses. Output 4's mode 255
// lands at 67 + 27 + 8 = 102.
TEST_F(Transfer, WriteSendsTheGravityThenTheOutputsAsOneBlock) {
    const std::array<device::OutputRecord, 4> outputs = {
        {{1, 2, 0}, {3, 4, 1}, {5, 6, 2}, {7, 8, 255}}};
    device::WriteStage stage = device::WriteStage::Opening;
    link->WriteConfiguration(0, [] { return 998.5f; }, outputs, image, &stage);
    std::vector<uint8_t> block(36);
    for (size_t i = 0; i < 4; ++i) device::StoreOutputRecord(&block[9 * i], outputs[i]);
    EXPECT_EQ(TakeExchanges(), (std::vector<Exchange>{Command(2), Write(894, FloatBytes(998.5f)), Write(67, block),
                                                      Command(1)}));
    EXPECT_EQ(stage, device::WriteStage::Done);
    EXPECT_EQ(EepromFloat(device::eeSpecificGravity), 998.5f);
    EXPECT_EQ(model.eeprom()[102], 255);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), &image[67]));
}

// The gravity callback runs only after command 2 is answered; its exception passes through
// unchanged, no EEPROM write is sent, and the stage is left at SpecificGravity.
TEST_F(Transfer, TheGravityIsAskedForAfterCommand2AndAFailureThereWritesNothing) {
    device::WriteStage stage = device::WriteStage::Opening;
    EXPECT_THROW(link->WriteConfiguration(
                     0, []() -> float { throw std::runtime_error("not a number"); }, {}, image, &stage),
                 std::runtime_error);
    EXPECT_EQ(TakeExchanges(), std::vector<Exchange>{Command(2)});
    EXPECT_EQ(stage, device::WriteStage::SpecificGravity);
}

// SilentAfter(2) lets command 2 and the gravity write be answered, so the block write fails. The
// stage reads Outputs and the new gravity stays stored, with no rollback.
TEST_F(Transfer, AWriteFailingAtTheOutputsKeepsTheNewGravityAndSaysHowFarItCame) {
    SilentAfter(2);
    device::WriteStage stage = device::WriteStage::Opening;
    EXPECT_THROW(link->WriteConfiguration(0, [] { return 1200.0f; }, {}, image, &stage), device::DeviceError);
    EXPECT_EQ(stage, device::WriteStage::Outputs);
    EXPECT_EQ(EepromFloat(device::eeSpecificGravity), 1200.0f);
}

// The first list holds the lower limits and the second the higher ones; the result is the index of
// the first lower value greater than its higher one. In the second case indexes 0 and 2 are both
// inverted and 0 wins, while equal limits count as not inverted.
TEST_F(Transfer, FirstInvertedOutputFindsTheFirstLowerAboveItsHigher) {
    EXPECT_EQ(device::FirstInvertedOutput({0, 0, 0, 5000}, {0, 0, 0, 4000}), 3u);
    EXPECT_EQ(device::FirstInvertedOutput({2, 0, 9, 0}, {1, 0, 8, 0}), 0u);
    EXPECT_EQ(device::FirstInvertedOutput({1, 1, 1, 1}, {1, 1, 1, 1}), std::nullopt);
}

// With offset 50 and readings 120 then 100, the correction subtracts the smaller reading: 50 − 100
// = −50, which is written at 940 before command 1. A 500 ms sleep separates command 13 from the
// second reading. Declining sends only command 1.
TEST_F(Transfer, ZeroCorrectionMeasuresAsksAndCorrectsByTheSmallerReading) {
    SetEepromFloat(device::eeZeroOffset, 50);
    liveValues = {120, 100};
    const device::ZeroReadings r = link->MeasureZero(0);
    EXPECT_EQ(TakeExchanges(), (std::vector<Exchange>{Command(2), Read(940, 4), ValueRead(), Command(13), ValueRead()}));
    EXPECT_EQ(sleeps, std::vector<uint32_t>{500});
    EXPECT_FLOAT_EQ(device::ZeroError(r, 0.001f), 0.11f);
    EXPECT_EQ(link->ApplyZero(r), -50.0f);
    EXPECT_EQ(TakeExchanges(), (std::vector<Exchange>{Write(940, FloatBytes(-50)), Command(1)}));
    EXPECT_EQ(EepromFloat(device::eeZeroOffset), -50.0f);
    link->DeclineZero();
    EXPECT_EQ(TakeExchanges(), std::vector<Exchange>{Command(1)});
}

// A reading or offset that is not a finite number fails the procedure; nothing reaches 940.
TEST_F(Transfer, ZeroCorrectionWritesNothingThatIsNotAFiniteNumber) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tooLarge = static_cast<float>(1e39);  // a reading beyond a float: infinity
    struct Case {
        const char* name;
        float offset, r1, r2;
    };
    // In the last case 3e38 − (−3e38) = 6e38 exceeds the float range and becomes infinity, so even
    // finite inputs must be rejected when the corrected offset would overflow.
    for (const Case& c : {Case{"NaN first", 0, nan, 100}, Case{"NaN second", 0, 100, nan},
                          Case{"1e39 first", 0, tooLarge, 100}, Case{"-1e39 second", 0, 100, -tooLarge},
                          Case{"erased offset", nan, 100, 120}, Case{"offset overflows", 3e38f, -3e38f, -3e38f}}) {
        SCOPED_TRACE(c.name);
        SetEepromFloat(device::eeZeroOffset, c.offset);
        liveValues = {c.r1, c.r2};
        // Clears the writes recorded by the previous case so each case's exchanges are checked on
        // their own.
        usb.writes.clear();
        EXPECT_ANY_THROW({
            const device::ZeroReadings r = link->MeasureZero(0);
            link->ApplyZero(r);
        });
        // No exchange may carry command 8, and the offset at 940 must be unchanged. NaN is
        // compared through isnan because NaN never equals itself.
        for (const Exchange& e : TakeExchanges()) EXPECT_NE(e.command, 8);
        const float stored = EepromFloat(device::eeZeroOffset);
        EXPECT_TRUE(stored == c.offset || (std::isnan(stored) && std::isnan(c.offset)));
    }
}

}  // namespace
