// The connection, the request scheme, the live-value poll and the device info.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStatusBar>

#include "app/MainF.h"
#include "app/DeviceSession.h"
#include "app/QtText.h"
#include "app/RequestScope.h"
#include "config/Units.h"
#include "lang/Lang.h"
#include "lang/Texts.h"
#include "platform/NumberText.h"
#include "platform/Sleep.h"
#include "config/OutputEvaluation.h"
#include "trend/TrendChart.h"

namespace {

// How long a failed connection's message stays in the status bar; the calling thread sleeps for
// all of it.
constexpr uint32_t ConnectionMessageMs = 1000;

}  // namespace

// The text is translated here and the caption in SayMade, so callers of SayMade pass text that is
// already translated or formatted, as CmDeviceInfo does.
BoxAnswer TMainF::Say(std::u16string_view text, std::u16string_view caption, BoxButtons buttons) {
    return SayMade(lang::TranslatePointer(text), caption, buttons);
}

BoxAnswer TMainF::SayMade(const std::u16string& text, std::u16string_view caption, BoxButtons buttons) {
    return dialogs_->ShowMessage(this, Q(text), Q(lang::TranslatePointer(caption)), buttons);
}

double TMainF::SpecificGravityText() const { return platform::TextToFloat(U16(Ro->text())); }

// The request is recorded even while a poll runs. requestPending then stops further polls, and the
// false result tells the handler to return. The end of Timer1Timer replays the request through
// DispatchPendingRequest, when pollBusy is false and this returns true.
bool TMainF::MarkRequest(int32_t code) {
    requestPending = true;
    pendingRequest = code;
    return !pollBusy;
}

// True only when the device answered. Otherwise the status bar says whether a device was found
// that does not reply or none was found at all, holds that for ConnectionMessageMs and clears it
// before returning false. The access indicator follows noAccess in both cases.
bool TMainF::ConnectDevice() {
    const device::Connection connection = session().Connect();  // a missing library raises
    SetStatusText(QString());
    accessIndicator->setVisible(connection.noAccess);
    if (connection.answered) return true;
    SetStatusText(Q(lang::Translate(connection.deviceCount != 0 ? text::DeviceDoesNotReply : text::DeviceNotConnected)));
    StatusBar1->repaint();  // the thread blocks next: show the text now
    platform::Sleep(ConnectionMessageMs);
    SetStatusText(QString());
    return false;
}

// Polling is switched first. Unticking also records a Stopped event, and the link is reopened in
// both cases.
void TMainF::checkActualValueClick() {
    session().SetPolling(checkActualValue->isChecked());
    if (!checkActualValue->isChecked()) session().PollStopped(trend::TrendEventKind::Stopped);
    session().Reopen();
}

// When EvaluateLamp gives no verdict, outputState stays as it was and the caller leaves that lamp
// unchanged.
bool TMainF::EvaluateOutput(float value, float lower, float higher, int32_t mode) {
    const std::optional<bool> lamp = config::EvaluateLamp(value, lower, higher, mode);
    if (!lamp) return false;
    outputState = *lamp;
    return true;
}

// A tick is skipped while a request waits, while polling is off, when there is no transmitter, or
// when an earlier tick has not finished. pollBusy stays set through Poll, so a request handler
// entered meanwhile only marks its request.
void TMainF::Timer1Timer() {
    if (!session().HasTransmitter() || requestPending || !checkActualValue->isChecked() || pollBusy) return;
    pollBusy = true;
    Hvezdicka->setText(QStringLiteral("*"));
    // repaint draws the asterisk now, not at the next turn of the event loop, which comes only
    // after the poll.
    Hvezdicka->repaint();
    const device::PollResult poll = session().Poll();  // a lost link is noted before the untick below
    if (poll.value) {
        const float value = *poll.value;
        // The device value is multiplied by displayFactor and shown with displayDecimals: 2.5 with
        // a factor of 1000 shows as 2500 in displayUnit.
        ShowLiveValue(Q(config::FormatNumber(static_cast<double>(value) * displayFactor, displayDecimals) + u" " +
                        displayUnit));
        // Bit i is set when lamp i shows 1 after evaluation, including a lamp left as it was: the
        // first and third lamps lit give 5.
        uint8_t lamps = 0;
        for (size_t i = 0; i < device::OutputCount; ++i) {
            if (EvaluateOutput(value, outputLower[i], outputHigher[i], comboBoxConfiguration[i]->currentIndex()))
                AHMLed[i]->setValue(outputState ? 1 : 0);
            if (AHMLed[i]->value() == 1) lamps |= static_cast<uint8_t>(1u << i);
        }
        // The sample keeps the raw value and the raw thresholds, not the display-scaled ones.
        session().AddSample(value, lamps, outputLower, outputHigher);
    } else if (poll.linkLost) {
        checkActualValue->setChecked(false);  // re-opens the pipes through its handler
        for (QProgressBar* lamp : AHMLed) lamp->setValue(0);
    }
    // pollBusy is cleared before dispatching, so MarkRequest in the replayed handler returns true
    // and the request runs.
    Hvezdicka->setText(QStringLiteral(" "));
    pollBusy = false;
    DispatchPendingRequest();
}

// With a lost time, the indicator shows the local clock time since which no reply came; without
// one, it is hidden.
void TMainF::ShowLinkState(std::optional<int64_t> lostSinceMs) {
    linkIndicator->setVisible(lostSinceMs.has_value());
    if (lostSinceMs)
        linkIndicator->setText(Q(lang::Translate(text::NoReplySince)) + u' ' +
                               QString::fromStdString(trend::LocalClockTime(*lostSinceMs)));
    // The last value stays readable, but never looks live.
    Aktualni->setStyleSheet(lostSinceMs ? QStringLiteral("color: #a0a0a0; background-color: white;")
                                        : QStringLiteral("color: black; background-color: white;"));
}

// Replays a request that was marked while a poll was running. The handler marks it again and its
// RequestScope clears it.
void TMainF::DispatchPendingRequest() {
    if (!requestPending) return;
    switch (pendingRequest) {
        case config::prZeroCorrection: CmKorekce(); break;
        case config::prReadConfiguration: CmVycist(); break;
        case config::prWriteConfiguration: CmKonfigurace(); break;
        case config::prDeviceInfo: CmDeviceInfo(); break;
        default: break;
    }
}

// The RequestScope is made only after MarkRequest succeeds, so a deferred request keeps
// requestPending set until it is replayed. Any exception from the read gives the no-reply box, and
// the serial number is shown only after a read that returned.
void TMainF::CmDeviceInfo() {
    if (!MarkRequest(config::prDeviceInfo)) return;
    const RequestScope request(*this);
    uint16_t serial = 0;
    bool read = false;
    try {
        serial = session().ReadSerialNumber();
        read = true;
    } catch (...) {
        Say(text::DeviceNotReply, text::Error);
    }
    if (read) SayMade(lang::TranslateFormat(text::SerialNumberIs, serial), text::DeviceInfo);
}
