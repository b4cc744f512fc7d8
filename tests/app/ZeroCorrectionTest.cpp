// The zero correction.
#include <limits>

#include "support/DeviceWindowFixture.h"

namespace {

using namespace testsupport;

class ZeroCorrection : public ConnectedWindowFixture {};

TEST_F(ZeroCorrection, AsksWithTheMeanErrorAndCorrectsByTheSmallerReading) {
    // With offset 50 and readings 120 and 100, the mean 110 Pa is shown as 0.110 kPa, and the
    // smaller reading 100 gives the new offset 50 − 100 = −50.
    SetEepromFloat(device::eeZeroOffset, 50);
    ReportValues({120, 100});
    dialogs().AnswerNext(BoxAnswer::Ok);
    dialogs().AnswerNext(BoxAnswer::Yes);
    window().CmKorekce();
    // The offset at 940 is read before the first reading and, after the Yes, is written back to
    // the same place before command 1.
    EXPECT_EQ(TakeExchanges(), (std::vector<Exchange>{Read(7, 2),  // the serial number for the records
                                                      Command(2), Read(940, 4), ValueRead(), Command(13), ValueRead(),
                                                      Write(940, FloatBytes(-50)), Command(1)}));
    // Exactly one pause of 500 is taken in the whole procedure.
    EXPECT_EQ(sleeps, std::vector<uint32_t>{500});
    ASSERT_EQ(dialogs().boxes.size(), 3u);
    EXPECT_EQ(dialogs().boxes[0].text, QStringLiteral("Set the zero pressure and press OK"));
    // A carriage return, not a newline, separates the two lines of the question.
    EXPECT_EQ(dialogs().boxes[1].text, QStringLiteral("Zero error is: 0.110 kPa\rWould you like to fix this error?"));
    EXPECT_EQ(dialogs().boxes[1].buttons, BoxButtons::YesNo);
    EXPECT_EQ(dialogs().boxes[1].caption, QStringLiteral("Message"));
    EXPECT_EQ(dialogs().boxes[2].text, QStringLiteral("Correction successfully implemented"));
    EXPECT_EQ(EepromFloat(device::eeZeroOffset), -50.0f);
    EXPECT_FALSE(window().requestPending);
    // A successful correction leaves the pending request number at 1.
    EXPECT_EQ(window().pendingRequest, 1);
}

TEST_F(ZeroCorrection, EqualNegativeReadingsRaiseTheOffset) {
    // The offset is not set here; the expected 30 is 0 − (−30), with −30 the smaller of the two
    // equal readings.
    ReportValues({-30, -30});
    dialogs().AnswerNext(BoxAnswer::Ok);
    dialogs().AnswerNext(BoxAnswer::Yes);
    window().CmKorekce();
    EXPECT_EQ(EepromFloat(device::eeZeroOffset), 30.0f);
}

TEST_F(ZeroCorrection, NoSendsOnlyCommand1) {
    SetEepromFloat(device::eeZeroOffset, 50);
    ReportValues({120, 100});
    window().CmKorekce();  // the question is answered No
    const std::vector<Exchange> exchanges = TakeExchanges();
    EXPECT_EQ(exchanges.back(), Command(1));
    // The six are command 2, the offset read, two value reads, command 13 and command 1, with no
    // write among them.
    EXPECT_EQ(exchanges.size(), 1u + 6u);  // the serial number for the records, then the conversation
    EXPECT_EQ(EepromFloat(device::eeZeroOffset), 50.0f);
    // Only the prompt and the question appear; No brings no success box.
    EXPECT_EQ(dialogs().boxes.size(), 2u);
    EXPECT_FALSE(window().requestPending);
}

TEST_F(ZeroCorrection, InTheLiquidColumnTheErrorIsShownInTheLengthUnitAndCorrectedInPascals) {
    window().checkHeightLiquidColumnClick();
    // 9810 Pa, a metre of liquid column, is shown as 1000 mm, yet the offset is still corrected by
    // −9810 Pa.
    ReportValues({9810, 9810});
    dialogs().AnswerNext(BoxAnswer::Ok);
    dialogs().AnswerNext(BoxAnswer::Yes);
    window().CmKorekce();
    EXPECT_EQ(dialogs().boxes[1].text, QStringLiteral("Zero error is: 1000 mm\rWould you like to fix this error?"));
    EXPECT_EQ(EepromFloat(device::eeZeroOffset), -9810.0f);
}

TEST_F(ZeroCorrection, AFailureSaysSoAndSendsNoCommand1) {
    silentAfter = answered + 1 + 3;  // the serial number answered; Command 13 goes unanswered
    window().CmKorekce();
    const std::vector<Exchange> exchanges = TakeExchanges();
    // The procedure stops at the unanswered command and does not go on to send command 1.
    EXPECT_EQ(exchanges.back(), Command(13));
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{QStringLiteral("Set the zero pressure and press OK"),
                                                QStringLiteral("Error zero correction")}));
    EXPECT_EQ(dialogs().boxes[1].caption, QStringLiteral("Error"));
    EXPECT_FALSE(window().requestPending);
}

// A reading that is not a finite number (NaN, or one too large for a float) fails the
// procedure like a failed exchange: no question, nothing written to the offset.
TEST_F(ZeroCorrection, AReadingThatIsNotAFiniteNumberFailsAndWritesNothing) {
    // 1e39 is beyond the float range, so the cast gives infinity.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), static_cast<float>(1e39)}) {
        SetEepromFloat(device::eeZeroOffset, 50);
        ReportValues({100, bad});
        // Cleared so that each pass sees only its own boxes.
        dialogs().boxes.clear();
        dialogs().AnswerNext(BoxAnswer::Ok);
        dialogs().AnswerNext(BoxAnswer::Yes);
        window().CmKorekce();
        // Every exchange is checked, not just the last one, so a command 8 anywhere fails the
        // pass.
        for (const Exchange& e : TakeExchanges()) EXPECT_NE(e.command, 8);
        EXPECT_EQ(BoxTexts(), (std::vector<QString>{QStringLiteral("Set the zero pressure and press OK"),
                                                    QStringLiteral("Error zero correction")}));
        EXPECT_EQ(EepromFloat(device::eeZeroOffset), 50.0f);
        EXPECT_FALSE(window().requestPending);
    }
}

TEST_F(ZeroCorrection, NoPollRunsWhileItsBoxesAreOpen) {
    window().checkActualValue->setChecked(true);
    // Discards what switching on the actual value sent, so that only the correction's exchanges
    // are compared.
    TakeExchanges();
    // Each answer fires the poll timer while its box is still open; the expected exchanges hold no
    // extra value read, so the tick must send nothing.
    auto tickInside = [this](const RecordedBox&) {
        window().Timer1Timer();
        return BoxAnswer::Ok;
    };
    dialogs().AnswerNext(tickInside);
    dialogs().AnswerNext([this](const RecordedBox&) {
        window().Timer1Timer();
        // No ends the procedure with command 1 only.
        return BoxAnswer::No;
    });
    window().CmKorekce();
    EXPECT_EQ(TakeExchanges(), (std::vector<Exchange>{Read(7, 2), Command(2), Read(940, 4), ValueRead(), Command(13),
                                                      ValueRead(), Command(1)}));
}

}  // namespace
