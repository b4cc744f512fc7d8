// The device session as the windows see it: what it signals for each conversation, and a lost
// link shown where the operator looks until the transmitter answers again.
#include <QLabel>
#include <QImage>
#include <QStatusBar>

#include "app/DeviceSession.h"
#include "support/DeviceWindowFixture.h"
#include "trend/TrendChart.h"

namespace {

using namespace testsupport;

// What the session said, in order.
struct Heard {
    // Signal names in the order they arrived. The fields below keep only the last payload of each
    // kind.
    std::vector<std::string> said;
    std::optional<device::DeviceConfiguration> read, written;
    std::optional<device::WriteStage> failedAt;
    std::optional<float> newOffset;
    std::optional<int64_t> lostSince;
};

class DeviceSessionSignals : public DeviceWindowFixture {
protected:
    // StartUp runs before the connections are made, so the start-up signals are not heard.
    // usb.writes and the boxes are cleared, so each test sees only its own traffic.
    void SetUp() override {
        DeviceWindowFixture::SetUp();
        window().isPressure = true;
        StartUp();
        DeviceSession& s = window().session();
        // Each call moves the clock on 1000 ms, so successive timestamps always differ.
        s.clock = [this] { return now += 1000; };
        QObject::connect(&s, &DeviceSession::serialNumberRead, [this](quint16) { heard.said.push_back("serial"); });
        QObject::connect(&s, &DeviceSession::configurationRead, [this](const device::DeviceConfiguration& c) {
            heard.said.push_back("read");
            heard.read = c;
        });
        QObject::connect(&s, &DeviceSession::readFailed, [this](const auto&) { heard.said.push_back("read failed"); });
        QObject::connect(&s, &DeviceSession::configurationWritten, [this](const device::DeviceConfiguration& c) {
            heard.said.push_back("written");
            heard.written = c;
        });
        QObject::connect(&s, &DeviceSession::writeFailed, [this](device::WriteStage stage) {
            heard.said.push_back("write failed");
            heard.failedAt = stage;
        });
        QObject::connect(&s, &DeviceSession::zeroCorrected,
                         [this](const device::ZeroReadings&, std::optional<float> offset) {
                             heard.said.push_back("zero");
                             heard.newOffset = offset;
                         });
        QObject::connect(&s, &DeviceSession::zeroFailed, [this](const char*, const auto&) { heard.said.push_back("zero failed"); });
        QObject::connect(&s, &DeviceSession::sampleAdded, [this] { heard.said.push_back("sample"); });
        QObject::connect(&s, &DeviceSession::linkLost, [this](qint64 since) {
            heard.said.push_back("lost");
            heard.lostSince = since;
        });
        QObject::connect(&s, &DeviceSession::linkRegained, [this] { heard.said.push_back("regained"); });
        usb.writes.clear();
        dialogs().boxes.clear();
    }

    int64_t now = 1'700'000'000'000;
    Heard heard;
};

TEST_F(DeviceSessionSignals, EachConversationIsToldOnceWithWhatItCarried) {
    // Puts 45000 Pa into output 1's higher value in the EEPROM, so the read, and the write that
    // follows it, both carry a value that can be checked.
    SetEepromFloat(device::OutputRecordAddress(0) + device::OutputRecordHigherOffset, 45000);
    window().CmVycist();
    ASSERT_TRUE(heard.read);
    EXPECT_EQ(heard.read->outputs[0].higher, 45000.0f);

    window().CmKonfigurace();
    ASSERT_TRUE(heard.written);
    EXPECT_EQ(heard.written->outputs[0].higher, 45000.0f);
    EXPECT_EQ(heard.written->specificGravity, window().density);

    // The correction asks twice. The answers are queued in the order the boxes appear: Ok, then
    // Yes.
    dialogs().AnswerNext(BoxAnswer::Ok);
    dialogs().AnswerNext(BoxAnswer::Yes);
    window().CmKorekce();
    EXPECT_TRUE(heard.newOffset);
    window().CmDeviceInfo();
    // Every conversation is heard exactly once and in call order, with no failure signals between
    // them.
    EXPECT_EQ(heard.said, (std::vector<std::string>{"read", "written", "zero", "serial"}));
    EXPECT_FALSE(window().requestPending);
}

TEST_F(DeviceSessionSignals, AFailedConversationIsToldWithWhereItStoppedAndClearsTheRequest) {
    struct Case {
        const char* name;
        size_t answeredExchanges;
        void (TMainF::*handler)();
        std::string said;
        std::optional<device::WriteStage> stage;
    };
    // Each after the serial number for the records: read: re-open, command 2, the first block,
    // then silence; write: command 2 and the gravity, then silence before the outputs; zero:
    // command 2, then silence at the offset.
    const Case cases[] = {
        {"read", 1 + 3, &TMainF::CmVycist, "read failed", std::nullopt},
        {"write", 1 + 2, &TMainF::CmKonfigurace, "write failed", device::WriteStage::Outputs},
        {"zero", 1 + 1, &TMainF::CmKorekce, "zero failed", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard = {};
        // The device answers that many more exchanges and then falls silent, so each conversation
        // breaks at a known point.
        silentAfter = answered + c.answeredExchanges;
        (window().*c.handler)();
        silentAfter.reset();
        EXPECT_EQ(heard.said, std::vector<std::string>{c.said});
        // Only a failed write carries a stage; a failed read and a failed zero leave failedAt
        // empty.
        EXPECT_EQ(heard.failedAt, c.stage);
        EXPECT_FALSE(window().requestPending);
    }
}

class LostLink : public DeviceSessionSignals {
protected:
    void SetUp() override {
        DeviceSessionSignals::SetUp();
        // The live-value box is ticked here so that each Timer1Timer call polls the device.
        window().checkActualValue->setChecked(true);
        usb.writes.clear();
    }
    // The darkest grey of the live value's text as drawn.
    int DarkestInLiveValue() {
        // Text is darker than the background, so a greyed value gives a higher minimum grey than a
        // live one.
        const QImage image = window().Aktualni->grab().toImage();
        int darkest = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) darkest = std::min(darkest, qGray(image.pixel(x, y)));
        return darkest;
    }
};

TEST_F(LostLink, IsSaidInTheStatusBarWithTheLastReplysTimeAndTheValueGreyedUntilItAnswersAgain) {
    ReportValues({2500, 2600});
    window().Timer1Timer();
    // The time of the newest sample is the last reply that the lost-link report must name.
    const int64_t lastReply = window().session().trendHistory().Newest().timeMs;
    const int live = DarkestInLiveValue();
    EXPECT_FALSE(window().linkIndicator->isVisible());

    Silence();
    window().Timer1Timer();
    // The first silent poll unticks the box and signals the loss with the last reply's time.
    EXPECT_FALSE(window().checkActualValue->isChecked());
    EXPECT_EQ(heard.lostSince, lastReply);
    EXPECT_FALSE(window().linkIndicator->isHidden());
    EXPECT_EQ(window().linkIndicator->text(),
              QStringLiteral("No reply from the transmitter since ") + QString::fromStdString(trend::LocalClockTime(lastReply)));
    EXPECT_EQ(window().StatusText(), QString());  // the connection's own texts keep their panel
    EXPECT_EQ(window().Aktualni->text(), QStringLiteral("2.500 kPa"));  // the last value stays readable
    // A gap of more than 60 grey levels is required between the greyed value and the live one.
    EXPECT_GT(DarkestInLiveValue(), live + 60) << "a stale value must not look live";

    // Still silent: nothing changes, and the time stays that of the last reply.
    window().checkActualValue->setChecked(true);
    window().Timer1Timer();
    EXPECT_EQ(heard.lostSince, lastReply);
    EXPECT_FALSE(window().linkIndicator->isHidden());

    // With replies back, the next poll hides the indicator and draws the value as dark as before.
    silentAfter.reset();
    window().checkActualValue->setChecked(true);
    window().Timer1Timer();
    EXPECT_TRUE(window().linkIndicator->isHidden());
    EXPECT_EQ(DarkestInLiveValue(), live);
    // The second silent poll changes nothing, so "lost" is heard only once, and "regained" is
    // heard once as well.
    EXPECT_EQ(std::count(heard.said.begin(), heard.said.end(), "lost"), 1);
    EXPECT_EQ(std::count(heard.said.begin(), heard.said.end(), "regained"), 1);
}

}  // namespace
