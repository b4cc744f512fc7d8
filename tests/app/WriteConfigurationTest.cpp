// Writing the configuration to the transmitter.
#include "platform/NumberText.h"
#include "support/DeviceWindowFixture.h"

namespace {

using namespace testsupport;

class WriteConfiguration : public ConnectedWindowFixture {};

TEST_F(WriteConfiguration, WritesTheSpecificGravityThenTheFourOutputsInOneFrame) {
    window().outputLower = {1000, -5000, 0, 4000};
    window().outputHigher = {2000, 80000, 0, 4000};  // lower equal to higher is written
    // The combo box index becomes the record's mode byte, and index -1, no selection, becomes 255,
    // as the fourth record below expects.
    window().comboBoxConfiguration[0]->setCurrentIndex(1);
    window().comboBoxConfiguration[1]->setCurrentIndex(2);
    window().comboBoxConfiguration[2]->setCurrentIndex(0);
    window().comboBoxConfiguration[3]->setCurrentIndex(-1);
    window().Ro->setText(QStringLiteral("5"));
    window().CmKonfigurace();

    // Four records of 9 bytes each, built with the device's own encoder, so the test compares
    // bytes rather than a layout written by hand.
    std::vector<uint8_t> block(36);
    const device::OutputRecord records[] = {{1000, 2000, 1}, {-5000, 80000, 2}, {0, 0, 0}, {4000, 4000, 255}};
    for (size_t i = 0; i < 4; ++i) device::StoreOutputRecord(block.data() + 9 * i, records[i]);
    // The serial number for the records, then the conversation.
    EXPECT_EQ(TakeExchanges(),
              (std::vector<Exchange>{Read(7, 2), Command(2), Write(894, FloatBytes(5)), Write(67, block), Command(1)}));
    EXPECT_EQ(BoxTexts(), std::vector<QString>{QStringLiteral("Configuration successfully written")});
    EXPECT_EQ(dialogs().boxes[0].caption, QStringLiteral("Message"));
    // Byte 102 is 67 + 3 × 9 + 8, the last byte of the fourth record, so the device memory holds
    // 255 for the unselected mode.
    EXPECT_EQ(model.eeprom()[102], 255);
    // The window's own copy of the memory is updated at the same offset, not only the device.
    EXPECT_TRUE(std::equal(block.begin(), block.end(), window().eepromImage.begin() + 67));
    EXPECT_FALSE(window().requestPending);
    // After a successful write the pending request number is left at 3, and no request is marked
    // as outstanding.
    EXPECT_EQ(window().pendingRequest, 3);

    // The next read reports the specific gravity of 5 and shows 1000.
    window().CmVycist();
    // The write stored 5 without a range check; only reading it back refuses it, in the second box
    // after the success message.
    EXPECT_EQ(BoxTexts()[1], QStringLiteral("Specific gravity out of range"));
    EXPECT_EQ(window().Ro->text(), QStringLiteral("1000"));
}

TEST_F(WriteConfiguration, LowerAboveHigherIsRefusedBeforeAnythingIsSentOrMarked) {
    window().outputLower = {0, 0, 0, 5000};
    window().outputHigher = {0, 0, 0, 4000};
    // Set to 0 so the last check shows that a refused write leaves it untouched, unlike the 3 that
    // a successful write leaves.
    window().pendingRequest = 0;
    window().CmKonfigurace();
    EXPECT_TRUE(usb.writes.empty());
    EXPECT_EQ(BoxTexts(), std::vector<QString>{QStringLiteral("Error in values of pressure")});
    EXPECT_EQ(dialogs().boxes[0].caption, QStringLiteral("Error"));
    EXPECT_FALSE(window().requestPending);
    EXPECT_EQ(window().pendingRequest, 0);
}

TEST_F(WriteConfiguration, ASpecificGravityThatIsNoNumberFailsAfterCommand2WithNothingWritten) {
    for (const char* text : {"abc", "998.5x", ""}) {
        window().Ro->setText(QString::fromLatin1(text));
        // Cleared so that each pass sees only its own message.
        dialogs().boxes.clear();
        window().CmKonfigurace();
        // The conversation stops after command 2: no gravity, no outputs and no closing command 1.
        EXPECT_EQ(TakeExchanges(), (std::vector<Exchange>{Read(7, 2), Command(2)})) << text;
        EXPECT_EQ(BoxTexts(), std::vector<QString>{QStringLiteral("Error writing configuration")});
    }
}

TEST_F(WriteConfiguration, TheSpecificGravityIsReadWithTheLocalesSeparator) {
    platform::SetDecimalSeparator(u',');
    window().Ro->setText(QStringLiteral("998,5"));
    window().CmKonfigurace();
    // Restored before the checks so that later tests parse with a point again.
    platform::SetDecimalSeparator(u'.');
    EXPECT_EQ(EepromFloat(device::eeSpecificGravity), 998.5f);
}

TEST_F(WriteConfiguration, AFailedOutputsFrameKeepsTheNewSpecificGravity) {
    window().Ro->setText(QStringLiteral("850"));
    // The transmitter answers three more exchanges, so the gravity write succeeds and the outputs
    // frame after it fails.
    silentAfter = answered + 1 + 2;  // the serial number, command 2 and the gravity answered
    window().CmKonfigurace();
    EXPECT_EQ(BoxTexts(), std::vector<QString>{QStringLiteral("Error writing configuration")});
    // The gravity already written is not rolled back by the later failure.
    EXPECT_EQ(EepromFloat(device::eeSpecificGravity), 850.0f);
    EXPECT_FALSE(window().requestPending);
}

}  // namespace
