// The start-up step, the connection and the device info.
#include <QCoreApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include "platform/UsbAccess.h"
#include "support/DeviceWindowFixture.h"

namespace {

using namespace testsupport;

class Connection : public DeviceWindowFixture {};

TEST_F(Connection, StartupConnectsReadsSilentlyAndLeavesWritingEnabled) {
    // The timer is started first to show that the start-up step stops it.
    window().Timer3->start();
    Qt::CursorShape during = Qt::ArrowCursor;
    // Wraps the existing responder to note the cursor shape at each exchange. The last exchange's
    // shape is the one that is kept.
    usb.responder = [this, &during, inner = usb.responder](const device::Frame& request) {
        during = window().cursor().shape();
        return inner(request);
    };
    window().CCmPoStartu();
    EXPECT_FALSE(window().Timer3->isActive());
    EXPECT_EQ(during, Qt::BusyCursor);
    EXPECT_EQ(window().cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(window().pressureUnit, u"kPa");
    EXPECT_EQ(window().lengthUnit, u"mm");
    // Without settings the measurement type is the liquid column, applied by the first read.
    EXPECT_TRUE(window().checkHeightLiquidColumn->isChecked());
    EXPECT_EQ(window().displayUnit, u"mm");
    const std::vector<Exchange> exchanges = TakeExchanges();
    ASSERT_GE(exchanges.size(), 3u);
    EXPECT_EQ(exchanges[0], Command(2));
    EXPECT_EQ(exchanges[1], Command(4));
    EXPECT_EQ(exchanges[2], Read(7, 2));  // the serial number for the records, before the read
    // Two commands and one serial-number read, then 16 exchanges for the configuration read.
    EXPECT_EQ(exchanges.size(), 2u + 1u + 16u);  // the read of the configuration follows
    EXPECT_TRUE(dialogs().boxes.empty());   // read silently
    EXPECT_FALSE(window().startupRead);
    EXPECT_TRUE(window().buttonWriteConfiguration->isEnabled());
    EXPECT_EQ(window().Ro->text(), QStringLiteral("1000"));
    EXPECT_EQ(library->loads, 1);
    EXPECT_EQ(window().session().transmitter().transport().slaveAddress, 254);
    EXPECT_EQ(window().session().transmitter().transport().timeoutMs, 250);
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(Connection, NoDeviceOrASilentOneIsShownInTheStatusBarForOneSecond) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "The device is not connected"},
        {1, "The device does not reply"},
    };
    for (const auto& [count, message] : cases) {
        SCOPED_TRACE(message);
        // A fresh window for each case, so nothing from the earlier pass carries over.
        MakeWindow();
        BindWindow();
        usb.deviceCount = count;
        Silence();
        std::vector<QString> shownDuringSleep;
        // Records the status text at the moment of the sleep. That shows the message stands for
        // exactly the one 1000 ms pause and is cleared afterwards.
        platform::ReplaceSleep([&](uint32_t ms) {
            sleeps.push_back(ms);
            shownDuringSleep.push_back(window().StatusText());
        });
        window().CCmPoStartu();
        EXPECT_EQ(sleeps, std::vector<uint32_t>{1000});
        EXPECT_EQ(shownDuringSleep, std::vector<QString>{QString::fromLatin1(message)});
        EXPECT_TRUE(window().StatusText().isEmpty());
        EXPECT_FALSE(window().buttonWriteConfiguration->isEnabled());
        EXPECT_TRUE(window().buttonreadConfiguration->isEnabled());
        EXPECT_TRUE(dialogs().boxes.empty());
        EXPECT_EQ(window().cursor().shape(), Qt::ArrowCursor);
        sleeps.clear();
    }
}

TEST_F(Connection, ATransmitterTheSystemKeepsFromTheUserIsNamedBesideTheStatusText) {
    struct Case {
        const char* name;
        std::optional<uint32_t> openError;
        bool indicated;
    };
    const Case cases[] = {
        {"no access", MPUSB_OPEN_NO_ACCESS, true},
        {"in use elsewhere", MPUSB_OPEN_BUSY, false},
        {"a library that does not tell", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeWindow();
        BindWindow();
        // Both pipes fail to open. The last open error decides the indicator: only the no-access
        // case shows it, while the busy case and the unknown case do not.
        usb.openResults = {device::InvalidPipe, device::InvalidPipe};
        usb.lastOpenError = c.openError;
        std::vector<QString> shownDuringSleep;
        platform::ReplaceSleep([&](uint32_t) { shownDuringSleep.push_back(window().StatusText()); });
        window().CCmPoStartu();
        // The status text itself stays as it always was.
        EXPECT_EQ(shownDuringSleep, std::vector<QString>{QStringLiteral("The device does not reply")});
        // isVisibleTo is used because the window itself may never be shown on screen.
        EXPECT_EQ(window().accessIndicator->isVisibleTo(&window()), c.indicated);
        EXPECT_EQ(window().accessIndicator->text(), QStringLiteral("No access to the transmitter"));
        EXPECT_TRUE(window().accessIndicator->toolTip().contains(QString::fromUtf8(platform::UsbAccessReason())));
    }
    // Once the transmitter answers, the indicator goes.
    usb.openResults.clear();
    usb.lastOpenError.reset();
    window().ConnectDevice();
    EXPECT_FALSE(window().accessIndicator->isVisibleTo(&window()));
}

TEST_F(Connection, AMissingLibraryGoesToTheErrorReportAndLeavesWritingEnabled) {
    libraryLoadable = false;
    // A zero interval with processEvents delivers the tick through the timer's connection, rather
    // than by calling the handler directly.
    window().Timer3->start(0);  // delivered through the binding, as the timer delivers it
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs().boxes.size(), 1u);
    EXPECT_EQ(dialogs().boxes[0].kind, RecordedBox::Kind::ErrorReport);
    EXPECT_EQ(dialogs().boxes[0].text, QStringLiteral("Cannot find usb serial library mpusbapi.dll"));
    EXPECT_TRUE(window().buttonWriteConfiguration->isEnabled());
    EXPECT_EQ(window().cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(window().Timer3->isActive());
}

TEST_F(Connection, DeviceInfoShowsTheSerialNumberAsUnsigned) {
    StartUp();
    const std::pair<std::vector<uint8_t>, const char*> cases[] = {
        {{0x39, 0x30}, "Serial number is 12345"},
        {{0xFF, 0xFF}, "Serial number is 65535"},
    };
    for (const auto& [bytes, expected] : cases) {
        // Writes the bytes into the model's EEPROM at the serial-number address, so the device
        // info read picks them up.
        std::copy(bytes.begin(), bytes.end(), model.eeprom().begin() + device::eeSerialNumber);
        dialogs().boxes.clear();
        window().CmDeviceInfo();
        EXPECT_EQ(TakeExchanges(), std::vector<Exchange>{Read(7, 2)});
        ASSERT_EQ(dialogs().boxes.size(), 1u);
        EXPECT_EQ(dialogs().boxes[0].text, QString::fromLatin1(expected));
        EXPECT_EQ(dialogs().boxes[0].caption, QStringLiteral("Device info"));
        EXPECT_FALSE(window().requestPending);
        // After the box, no request is pending and the pending-request slot holds 4.
        EXPECT_EQ(window().pendingRequest, 4);
    }
}

TEST_F(Connection, DeviceInfoWithoutAReplyOrBeforeTheLinkExistsSaysDeviceNotReply) {
    // Before start-up there is no link at all. The second case is a link whose device has gone
    // silent; both must give the same box.
    window().CmDeviceInfo();  // before the start-up step
    StartUp();
    Silence();
    window().CmDeviceInfo();
    ASSERT_EQ(dialogs().boxes.size(), 2u);
    for (const auto& box : dialogs().boxes) {
        EXPECT_EQ(box.text, QStringLiteral("Device not reply"));
        EXPECT_EQ(box.caption, QStringLiteral("Error"));
    }
    EXPECT_FALSE(window().requestPending);
}

TEST_F(Connection, NoPollRunsWhileTheDeviceInfoBoxIsOpen) {
    StartUp();
    window().checkActualValue->setChecked(true);
    TakeExchanges();
    // The answer callback runs while the box is open. The tick it delivers must exchange nothing,
    // so the serial read is the only exchange.
    dialogs().AnswerNext([this](const RecordedBox&) {
        window().Timer1Timer();  // a tick delivered while the box is open
        return BoxAnswer::Ok;
    });
    window().CmDeviceInfo();
    EXPECT_EQ(TakeExchanges(), std::vector<Exchange>{Read(7, 2)});
}

TEST_F(Connection, TickingOrUntickingActualValueReopensThePipes) {
    // Without a link, ticking the box opens no pipes.
    window().checkActualValue->setChecked(true);  // no link yet: nothing happens
    EXPECT_TRUE(usb.opens.empty());
    StartUp();
    for (bool ticked : {false, true}) {
        usb.opens.clear();
        usb.closes.clear();
        // After start-up, each change of the box closes and reopens both pipes without a single
        // exchange.
        window().checkActualValue->setChecked(ticked);
        EXPECT_EQ(usb.opens.size(), 2u);
        EXPECT_EQ(usb.closes.size(), 2u);
        EXPECT_TRUE(TakeExchanges().empty());
    }
    EXPECT_FALSE(window().requestPending);
}

}  // namespace
