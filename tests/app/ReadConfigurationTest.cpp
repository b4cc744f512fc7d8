// Reading the configuration from the transmitter.
#include "support/DeviceWindowFixture.h"

namespace {

using namespace testsupport;

// Each test runs on a ConnectedWindowFixture: it sets bytes in model's EEPROM, calls the window's
// read (CmVycist), then checks the exchanges from TakeExchanges, the texts of the boxes collected
// by dialogs(), and the window's fields.
class ReadConfiguration : public ConnectedWindowFixture {};

// Each output record is 9 bytes: a 4-byte lower value, a 4-byte higher value and a mode byte. The
// four records fill bytes 67 to 102, so Read(67, 36) takes the whole block. The block is then read
// again field by field at 67, 71, 75, then 76, 80, 84, and so on up to 102.
TEST_F(ReadConfiguration, ExchangesFramesInOrderAndShowsEverything) {
    SetEepromFloat(device::eeNominalRange, 250000);
    SetEepromFloat(device::eeSpecificGravity, 998.2f);
    // The third record is all zero and picks combo index 0. The fourth record's mode byte 7
    // matches no combo entry, so that combo is left at index -1.
    const device::OutputRecord records[] = {{1000, 2000, 1}, {-5000, 80000, 2}, {0, 0, 0}, {3, 4, 7}};
    for (size_t i = 0; i < 4; ++i) device::StoreOutputRecord(&model.eeprom()[device::OutputRecordAddress(i)], records[i]);

    window().CmVycist();
    const std::vector<Exchange> expected = {
        Read(7, 2),  // the serial number for the records, before the conversation
        Command(2), Read(890, 8), Read(67, 36),
        Read(67, 4), Read(71, 4), Read(75, 1), Read(76, 4), Read(80, 4), Read(84, 1),
        Read(85, 4), Read(89, 4), Read(93, 1), Read(94, 4), Read(98, 4), Read(102, 1), Command(1)};
    // Command(2) opens the conversation and Command(1) closes it. The serial-number read comes
    // before both.
    EXPECT_EQ(TakeExchanges(), expected);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{QStringLiteral("Configuration successfully read")});
    EXPECT_EQ(dialogs().boxes[0].caption, QStringLiteral("Message"));

    // 998.2 is shown and kept as 998, and lengthFactor is computed from that 998: 1000 / 998 /
    // 9.81, in double and then cast to float.
    EXPECT_EQ(window().Ro->text(), QStringLiteral("998"));
    EXPECT_EQ(window().density, 998.0f);
    EXPECT_EQ(window().previousDensity, 998.0f);
    EXPECT_EQ(window().lengthFactor, static_cast<float>(1000.0 / 998 / 9.81));
    EXPECT_EQ(window().nominalRange, 250000.0f);
    // The lower threshold is -10 % of the 250000 Pa nominal range, and the upper threshold is the
    // range itself.
    EXPECT_EQ(window().thresholdMin, -25000.0f);
    EXPECT_EQ(window().thresholdMax, 250000.0f);
    EXPECT_EQ(window().Rozsah->text(), QStringLiteral("250.000 kPa"));
    // Pa values are shown in kPa to three decimals, so -5000 Pa reads as -5.000.
    EXPECT_EQ(window().outputLower[1], -5000.0f);
    EXPECT_EQ(window().outputHigher[1], 80000.0f);
    EXPECT_EQ(window().lowerBox[1]->text(), QStringLiteral("-5.000"));
    EXPECT_EQ(window().higherBox[1]->text(), QStringLiteral("80.000"));
    EXPECT_EQ(window().comboBoxConfiguration[0]->currentIndex(), 1);
    EXPECT_EQ(window().comboBoxConfiguration[2]->currentIndex(), 0);
    EXPECT_EQ(window().comboBoxConfiguration[3]->currentIndex(), -1);  // mode byte 7
    EXPECT_FALSE(window().requestPending);
    EXPECT_EQ(window().pendingRequest, 2);
    // After the read, eepromImage holds the transmitter's bytes 67 to 102.
    EXPECT_TRUE(std::equal(model.eeprom().begin() + 67, model.eeprom().begin() + 103, window().eepromImage.begin() + 67));
}

// Values from 10 to 100000 are shown as read. Anything outside that range, erased or NaN is shown
// as 1000 and warned of before the success box, and the read still succeeds.
TEST_F(ReadConfiguration, SpecificGravityBounds) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* ro;
        bool message;
    };
    auto bytesOf = [](float v) { return FloatBytes(v); };
    const Case cases[] = {
        {bytesOf(10), "10", false},
        {bytesOf(100000), "100000", false},
        {bytesOf(9.99f), "1000", true},
        {bytesOf(100000.5f), "1000", true},
        {{0xFF, 0xFF, 0x7A, 0x44}, "1000", true},  // erased, whatever follows
        {{0xFF, 0xFF, 0x00, 0x00}, "1000", true},
        {{0x00, 0x00, 0xC0, 0x7F}, "1000", true},  // a NaN is no specific gravity either
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ro);
        // Only the four gravity bytes change between cases. Clearing boxes keeps each case's
        // messages apart.
        std::copy(c.bytes.begin(), c.bytes.end(), model.eeprom().begin() + device::eeSpecificGravity);
        dialogs().boxes.clear();
        window().CmVycist();
        EXPECT_EQ(window().Ro->text(), QString::fromLatin1(c.ro));
        const bool warned = !dialogs().boxes.empty() && dialogs().boxes[0].text == QStringLiteral("Specific gravity out of range");
        EXPECT_EQ(warned, c.message);
        EXPECT_EQ(dialogs().boxes.back().text, QStringLiteral("Configuration successfully read"));
        // No case stores 1000 itself, so this line requires that the EEPROM never comes to hold
        // 1000: the read shows the default but does not write it back.
        EXPECT_EQ(EepromFloat(device::eeSpecificGravity) == 1000.0f, c.ro == std::string("1000") && !c.message)
            << "the transmitter is not corrected";
    }
}

// The start-up read (CCmPoStartu) shows no success box, but it still warns of a bad specific
// gravity.
TEST_F(ReadConfiguration, TheStartupReadIsSilentButWarnsOfABadSpecificGravity) {
    SetEeprom(device::eeSpecificGravity, {0xFF, 0xFF, 0xFF, 0xFF});
    MakeWindow();
    BindWindow();
    window().CCmPoStartu();
    EXPECT_EQ(BoxTexts(), std::vector<QString>{QStringLiteral("Specific gravity out of range")});
    MakeWindow();
    BindWindow();
    silentAfter = answered + 2;  // connected, then the serial number and the read go unanswered
    window().CCmPoStartu();
    EXPECT_TRUE(BoxTexts().empty());  // a failed start-up read says nothing either
    // Even after a failed start-up read, writing stays enabled.
    EXPECT_TRUE(window().buttonWriteConfiguration->isEnabled());
}

TEST_F(ReadConfiguration, AFailureHalfWayKeepsWhatWasReadAndSaysSo) {
    const float lower3Before = window().outputLower[2];
    const int mode3Before = window().comboBoxConfiguration[2]->currentIndex();
    const QString box3Before = window().lowerBox[2]->text();
    const device::OutputRecord records[] = {{1, 2, 4}, {3, 4, 3}, {5, 6, 2}, {7, 8, 1}};
    for (size_t i = 0; i < 4; ++i) device::StoreOutputRecord(&model.eeprom()[device::OutputRecordAddress(i)], records[i]);
    window().buttonWriteConfiguration->setEnabled(false);
    // The serial number answered, then exchange 10, the lower value of output 3, goes unanswered.
    silentAfter = answered + 1 + 9;
    window().CmVycist();
    EXPECT_EQ(BoxTexts(), std::vector<QString>{QStringLiteral("Error reading configuration")});
    EXPECT_EQ(dialogs().boxes[0].caption, QStringLiteral("Error"));
    // Output 2's record {3, 4, 3} is applied, and its 3 Pa shows as 0.003. Output 3 keeps its
    // earlier values.
    EXPECT_EQ(window().outputLower[1], 3.0f);
    EXPECT_EQ(window().outputHigher[1], 4.0f);
    EXPECT_EQ(window().comboBoxConfiguration[1]->currentIndex(), 3);
    EXPECT_EQ(window().lowerBox[1]->text(), QStringLiteral("0.003"));
    EXPECT_EQ(window().outputLower[2], lower3Before);
    EXPECT_EQ(window().comboBoxConfiguration[2]->currentIndex(), mode3Before);
    EXPECT_EQ(window().lowerBox[2]->text(), box3Before);
    EXPECT_FALSE(window().buttonWriteConfiguration->isEnabled());
    EXPECT_FALSE(window().requestPending);
}

TEST_F(ReadConfiguration, ASuccessfulReadEnablesWritingAndAppliesTheChosenType) {
    window().buttonWriteConfiguration->setEnabled(false);
    window().isPressure = false;
    window().CmVycist();
    EXPECT_TRUE(window().buttonWriteConfiguration->isEnabled());
    EXPECT_TRUE(window().checkHeightLiquidColumn->isChecked());
    // 10194 mm is 100000 / (1000 × 9.81) m rounded to millimetres.
    EXPECT_EQ(window().Rozsah->text(), QStringLiteral("10194 mm"));
}

TEST_F(ReadConfiguration, WithoutALinkItFailsAsForASilentTransmitter) {
    // A window made but not bound has no link, and its read ends in the same error box as a silent
    // transmitter.
    MakeWindow();
    window().CmVycist();
    EXPECT_EQ(BoxTexts(), std::vector<QString>{QStringLiteral("Error reading configuration")});
}

}  // namespace
