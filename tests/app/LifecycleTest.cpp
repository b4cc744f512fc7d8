// Creation, the start-up step, closing, the single-instance guard and the error report.
#include <QApplication>
#include <QCloseEvent>
#include <QProcess>
#include <QPushButton>
#include <QAction>
#include <QLineEdit>
#include <cmath>
#include <stdexcept>

#include "app/ErrorReport.h"
#include "platform/InstanceLock.h"
#include "support/WindowFixture.h"

namespace {

using testsupport::RecordedBox;

// Every test here gets a freshly created main window and the recorded message boxes through the
// shared window fixture.
class Lifecycle : public testsupport::WindowFixture {};

TEST_F(Lifecycle, WorkingStateRightAfterCreation) {
    const TMainF& w = window();
    // A new window starts with pressure shown to three decimals at factor 0.001, thresholds of
    // 100000 either side of zero, and a density of 1000 both as the current and the previous
    // value.
    EXPECT_EQ(w.pressureDecimals, 3);
    EXPECT_FLOAT_EQ(w.pressureFactor, 0.001f);
    EXPECT_EQ(w.nominalRange, 100000.0f);
    EXPECT_EQ(w.thresholdMin, -100000.0f);
    EXPECT_EQ(w.thresholdMax, 100000.0f);
    EXPECT_EQ(w.previousDensity, 1000.0f);
    EXPECT_EQ(w.density, 1000.0f);
    EXPECT_EQ(w.lengthDecimals, 0);
    // The length factor is density over 1000 over 9.81, worked in double and then narrowed to
    // float: 1000 / 1000 = 1, and 1 / 9.81 ≈ 0.1019368, which the next line pins to within 1e-7.
    EXPECT_EQ(w.lengthFactor, static_cast<float>(1000.0 / 1000.0 / 9.81));
    EXPECT_NEAR(w.lengthFactor, 0.1019368f, 1e-7);
    EXPECT_EQ(w.displayDecimals, 3);
    // Until the start-up step has run, the display follows the pressure settings, so its factor
    // must equal the pressure factor and not the length one.
    EXPECT_EQ(w.displayFactor, w.pressureFactor);
    EXPECT_FALSE(w.pollBusy);
    EXPECT_FALSE(w.startupRead);
    EXPECT_TRUE(w.configPressureMode);
    EXPECT_FALSE(w.requestPending);
    EXPECT_EQ(w.pendingRequest, 0);
    EXPECT_FALSE(w.outputState);
    // Each output's switching band starts as 0 to 0.
    for (size_t i = 0; i < device::OutputCount; ++i) {
        EXPECT_EQ(w.outputLower[i], 0.0f);
        EXPECT_EQ(w.outputHigher[i], 0.0f);
    }
    // The unit texts arrive with the start-up step.
    EXPECT_TRUE(w.displayUnit.empty());
    EXPECT_TRUE(w.pressureUnit.empty());
    EXPECT_TRUE(w.lengthUnit.empty());
    // Nothing has been read from the device yet, so every byte of the EEPROM image must be zero.
    EXPECT_TRUE(std::all_of(w.eepromImage.begin(), w.eepromImage.end(), [](uint8_t b) { return b == 0; }));
}


TEST_F(Lifecycle, ClosingFromTheMenuAndFromTheCloseBox) {
    window().show();
    // The Exit action must hide the window; the window is then shown again and sent a close event
    // directly, which must be accepted without any message box.
    window().menuExit->trigger();
    EXPECT_FALSE(window().isVisible());

    window().show();
    QCloseEvent close;
    QApplication::sendEvent(&window(), &close);
    EXPECT_TRUE(close.isAccepted());
    EXPECT_TRUE(dialogs().boxes.empty());
}

TEST(ErrorReport, AnEscapingErrorBecomesOneErrorBoxWithItsText) {
    testsupport::ScriptedDialogs dialogs;
    // Each thrown value becomes one error-report box; a standard exception gives its message as
    // the text. A callable that returns normally adds no box, so these three calls leave two.
    RunReportingErrors(dialogs, nullptr, [] { throw std::runtime_error("Cannot find usb serial library mpusbapi.dll"); });
    RunReportingErrors(dialogs, nullptr, [] { throw 42; });  // not an error object: empty text
    RunReportingErrors(dialogs, nullptr, [] {});
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].kind, RecordedBox::Kind::ErrorReport);
    EXPECT_EQ(dialogs.boxes[0].text, QStringLiteral("Cannot find usb serial library mpusbapi.dll"));
    EXPECT_EQ(dialogs.boxes[1].kind, RecordedBox::Kind::ErrorReport);
    EXPECT_TRUE(dialogs.boxes[1].text.isEmpty());
}

TEST_F(Lifecycle, AHandlerThatRaisesFromAnEventIsReportedNotPropagated) {
    // A specific gravity that is not a number makes the working state's set-up raise.
    window().Ro->setText(QStringLiteral("abc"));
    // A zero-interval single-shot timer runs the failing set-up from inside event dispatch, as a
    // real handler would. The event loop is run twice so the timeout is delivered before the boxes
    // are counted.
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &window(), [this] {
        RunReportingErrors(window().dialogs(), &window(), [this] { window().InitWorkingState(); });
    });
    timer.start(0);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs().boxes.size(), 1u);
    EXPECT_EQ(dialogs().boxes[0].kind, RecordedBox::Kind::ErrorReport);
    // The box carries the conversion error's own text, which quotes the rejected input.
    EXPECT_EQ(dialogs().boxes[0].text, QStringLiteral("'abc' is not a valid floating point value"));
}

TEST(SingleInstance, ASecondCopyExitsAtOnceWithCodeZeroAndSaysNothing) {
    // The test takes the instance lock itself under an isolated user, so the spawned program finds
    // the lock already held. The offscreen platform lets that program run with no display.
    testsupport::IsolatedUser user;
    platform::InstanceLock first("KD4412.0");
    ASSERT_EQ(first.outcome(), platform::InstanceLock::Outcome::Acquired);

    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(environment);
    second.start(QStringLiteral(KD4410_EXECUTABLE), {});
    ASSERT_TRUE(second.waitForStarted());
    // A bound, not a wait: a second copy that ran on would show its window and never end.
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
    // The first holder still owns the lock after the second copy has gone.
    EXPECT_EQ(first.outcome(), platform::InstanceLock::Outcome::Acquired);
}

}  // namespace
