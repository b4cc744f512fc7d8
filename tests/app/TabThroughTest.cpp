// Leaving a box the operator did not edit keeps the exact value it shows: a configuration read,
// tabbed through without typing and written back leaves the transmitter's EEPROM as it was,
// whatever rounding the display unit puts on the screen.
#include <QApplication>
#include <QTest>
#include <set>

#include "support/DeviceWindowFixture.h"

namespace {

using namespace testsupport;

class TabbingThrough : public ConnectedWindowFixture {
protected:
    void SetUp() override {
        ConnectedWindowFixture::SetUp();
        window().show();
        window().activateWindow();
        QApplication::processEvents();
    }

    // The nine boxes of the entry checks.
    std::set<QWidget*> EntryBoxes() {
        std::set<QWidget*> boxes{window().Ro};
        for (size_t i = 0; i < device::OutputCount; ++i) {
            boxes.insert(window().higherBox[i]);
            boxes.insert(window().lowerBox[i]);
        }
        return boxes;
    }

    // Clicks into the higher box of output 1, then presses Tab until the focus has gone once
    // around the window; the entry boxes it passed through.
    std::set<QWidget*> TabAround() {
        QWidget* first = window().higherBox[0];
        QTest::mouseClick(first, Qt::LeftButton);
        first->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        const std::set<QWidget*> boxes = EntryBoxes();
        std::set<QWidget*> visited;
        for (int presses = 0; presses < 100; ++presses) {
            QWidget* focused = QApplication::focusWidget();
            if (focused == nullptr) break;
            if (boxes.count(focused) != 0) visited.insert(focused);
            QTest::keyClick(focused, Qt::Key_Tab);
            if (QApplication::focusWidget() == first) break;
        }
        return visited;
    }
};

// Values whose display is rounded in most units; output 2's lower value of 60 kPa is 6116 mm.
const device::OutputRecord Outputs[] = {
    {12345.678f, 54321.125f, 1}, {60000.0f, 80000.5f, 2}, {-7777.7f, 33.333f, 3}, {0.5f, 99999.99f, 4}};

TEST_F(TabbingThrough, UneditedBoxesWriteBackTheBytesRead) {
    struct Case {
        const char* unit;
        void (TMainF::*select)();
        float specificGravity;
    };
    const Case cases[] = {
        {"kPa", &TMainF::CmkPa, 1000},  {"psi", &TMainF::Cmpsi, 1000}, {"mbar", &TMainF::Cmmbar, 1000},
        {"mm", &TMainF::Cmmm, 1000},    {"mm", &TMainF::Cmmm, 850},    {"m", &TMainF::Cmm, 1000},
        {"inch", &TMainF::CmInch, 998},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " at " + std::to_string(c.specificGravity) + " kg/m^3");
        SetEepromFloat(device::eeNominalRange, 100000);
        SetEepromFloat(device::eeSpecificGravity, c.specificGravity);
        for (size_t i = 0; i < device::OutputCount; ++i)
            device::StoreOutputRecord(&model.eeprom()[device::OutputRecordAddress(i)], Outputs[i]);
        const auto before = model.eeprom();

        (window().*c.select)();
        window().CmVycist();
        ASSERT_EQ(window().displayUnit, QString::fromLatin1(c.unit).toStdU16String());
        const std::vector<uint8_t> outputsRead(before.begin() + 67, before.begin() + 103);
        const std::vector<uint8_t> gravityRead(before.begin() + device::eeSpecificGravity,
                                               before.begin() + device::eeSpecificGravity + 4);

        EXPECT_EQ(TabAround(), EntryBoxes());
        window().CmKonfigurace();
        const std::vector<Exchange> exchanges = TakeExchanges();
        ASSERT_GE(exchanges.size(), 3u);
        EXPECT_EQ(exchanges[exchanges.size() - 3], Write(device::eeSpecificGravity, gravityRead));
        EXPECT_EQ(exchanges[exchanges.size() - 2], Write(67, outputsRead));
        for (size_t i = 0; i < device::OutputCount; ++i) {
            const device::OutputRecord written =
                device::LoadOutputRecord(&model.eeprom()[device::OutputRecordAddress(i)]);
            EXPECT_EQ(written.lower, Outputs[i].lower) << "output " << i + 1;
            EXPECT_EQ(written.higher, Outputs[i].higher) << "output " << i + 1;
        }
        EXPECT_TRUE(model.eeprom() == before) << "the transmitter's EEPROM changed";
        EXPECT_EQ(BoxTexts(), (std::vector<QString>{QStringLiteral("Configuration successfully read"),
                                                    QStringLiteral("Configuration successfully written")}));
        dialogs().boxes.clear();
    }
}

TEST_F(TabbingThrough, AnEditedBoxStillTakesWhatWasTyped) {
    for (size_t i = 0; i < device::OutputCount; ++i)
        device::StoreOutputRecord(&model.eeprom()[device::OutputRecordAddress(i)], Outputs[i]);
    window().Cmmm();
    window().CmVycist();
    QLineEdit* box = window().lowerBox[1];
    ASSERT_EQ(box->text(), QStringLiteral("6116"));
    // Typed over with the very text it showed: taken as typed, as before.
    box->setFocus(Qt::MouseFocusReason);
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("6116"));
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(window().outputLower[1], static_cast<float>(6116 / static_cast<double>(window().displayFactor)));
    EXPECT_NE(window().outputLower[1], 60000.0f);

    // Set by the program from the value it stands for, then left: the value stays exact.
    window().outputLower[1] = 60000;
    window().RefreshDisplay();
    box->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(window().outputLower[1], 60000.0f);
}

TEST_F(TabbingThrough, AThresholdRescaledByANewSpecificGravityIsKeptExactly) {
    for (size_t i = 0; i < device::OutputCount; ++i)
        device::StoreOutputRecord(&model.eeprom()[device::OutputRecordAddress(i)], Outputs[i]);
    window().Cmmm();
    window().CmVycist();
    // The heights stay as shown; the thresholds in Pa follow the new specific gravity.
    window().Ro->setText(QStringLiteral("800"));
    window().CmFilterR();
    const auto rescaled = window().outputLower;
    const auto rescaledHigher = window().outputHigher;
    dialogs().boxes.clear();
    TabAround();
    EXPECT_EQ(window().outputLower, rescaled);
    EXPECT_EQ(window().outputHigher, rescaledHigher);
    EXPECT_TRUE(dialogs().boxes.empty());
}

}  // namespace
