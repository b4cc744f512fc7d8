// Reading and writing the configuration, and the zero correction.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "app/MainF.h"
#include "app/QtText.h"
#include "app/DeviceSession.h"
#include "app/RequestScope.h"
#include "history/Steps.h"
#include "device/ByteCodec.h"
#include "platform/CheckedArithmetic.h"
#include "config/OutputMode.h"
#include "device/Configuration.h"
#include "config/Units.h"
#include "device/Zero.h"
#include "lang/Lang.h"
#include "lang/Texts.h"

namespace {

// Scales a device value by the display factor before formatting it with the display decimals.
QString Shown(double deviceValue, float factor, int32_t decimals) {
    return Q(config::FormatNumber(deviceValue * factor, decimals));
}

}  // namespace

// Takes each part of a read into the working state and the boxes as it arrives.
class TMainF::ReadIntoWindow final : public device::ReadObserver {
public:
    explicit ReadIntoWindow(TMainF& w) : w_(w) {}

    // The density is checked, replaced by the default if invalid, stored and shown before
    // CmFilterR runs, so the filter sees the value actually kept.
    void BlocksRead(const device::EepromImage& image) override {
        w_.density = device::SpecificGravityOf(image);
        if (!device::IsValidSpecificGravity(w_.density)) {
            w_.Say(text::SpecificGravityOutOfRange, text::Message);
            w_.density = device::DefaultSpecificGravity;
        }
        w_.previousDensity = w_.density;
        // Adds 0.001 before formatting with no decimals, so a value stored a hair under a whole
        // number shows that number.
        w_.Ro->setText(Q(config::FormatNumber(static_cast<double>(w_.density) + 0.001, 0)));
        w_.CmFilterR();

        w_.nominalRange = device::LoadFloatLE(&image[device::eeNominalRange]);
        w_.Rozsah->setText(Shown(w_.nominalRange, w_.displayFactor, w_.displayDecimals) + u' ' + Q(w_.displayUnit));
        // The thresholds may range from minus a tenth of the nominal range up to the full range; a
        // range of 100000 gives -10000..100000.
        w_.thresholdMin = static_cast<float>(-0.1 * w_.nominalRange);
        w_.thresholdMax = w_.nominalRange;
    }
    void LowerRead(size_t i, float value) override {
        w_.outputLower[i] = value;
        w_.lowerBox[i]->setText(Shown(value, w_.displayFactor, w_.displayDecimals));
    }
    void HigherRead(size_t i, float value) override {
        w_.outputHigher[i] = value;
        w_.higherBox[i]->setText(Shown(value, w_.displayFactor, w_.displayDecimals));
    }
    void ModeRead(size_t i, uint8_t mode) override {
        // A mode past the list leaves the combo box with no selection (-1).
        w_.comboBoxConfiguration[i]->setCurrentIndex(mode < config::OutputModeCount ? mode : -1);
    }

private:
    TMainF& w_;
};

void TMainF::CmVycist() {
    // When a poll is running the request is only marked, and this handler returns without reading.
    if (!MarkRequest(config::prReadConfiguration)) return;
    bool read = false;
    {
        // The scope ends with the block, so requestPending is cleared before any message box or
        // measurement-type handler runs.
        const RequestScope request(*this);
        session().NameTransmitter();  // for the records, ahead of the conversation
        try {
            ReadIntoWindow window(*this);
            session().ReadConfiguration(eepromImage, window);
            buttonWriteConfiguration->setEnabled(true);
            read = true;
        } catch (...) {
        }
    }
    // Any exception during the read is swallowed above, and only this flag tells the outcome.
    if (!read) {
        // During the startup read a failure shows no box.
        if (!startupRead) Say(text::ErrorReadingConfiguration, text::Error);
        return;
    }
    // Reapplies the current measurement type to the freshly read values.
    if (isPressure) checkPressureClick();
    else checkHeightLiquidColumnClick();
    if (!startupRead) Say(text::ConfigurationSuccessfullyRead, text::Message);
}

void TMainF::CmKonfigurace() {
    // Inverted thresholds stop the write before the request is even marked.
    if (device::FirstInvertedOutput(outputLower, outputHigher)) {
        Say(text::ErrorInValuesOfPressure, text::Error);
        return;
    }
    if (!MarkRequest(config::prWriteConfiguration)) return;
    bool written = false;
    {
        const RequestScope request(*this);
        session().NameTransmitter();  // for the records, ahead of the conversation
        try {
            std::array<device::OutputRecord, device::OutputCount> outputs;
            for (size_t i = 0; i < device::OutputCount; ++i) {
                // The index -1 of an empty mode list becomes 255 in its low byte.
                const auto mode = static_cast<uint8_t>(comboBoxConfiguration[i]->currentIndex() & 0xFF);
                // One record per output: its lower and higher value and its mode byte.
                outputs[i] = {outputLower[i], outputHigher[i], mode};
            }
            // The box's text is converted only after command 2, as part of the conversation.
            session().WriteConfiguration(
                nominalRange, [this] { return platform::CheckedToFloat(SpecificGravityText()); }, outputs, eepromImage);
            written = true;
        } catch (...) {
        }
    }
    // Shown after the request scope has ended, so requestPending is already cleared.
    Say(written ? text::ConfigurationSuccessfullyWritten : text::ErrorWritingConfiguration,
        written ? text::Message : text::Error);
}

void TMainF::CmKorekce() {
    if (!MarkRequest(config::prZeroCorrection)) return;
    // Unlike the read and the write, this scope covers the whole handler, message boxes included.
    const RequestScope request(*this);
    session().NameTransmitter();  // for the records, ahead of the conversation and its first box
    // Each stage sets step before it starts, so the catch records the stage that was in progress.
    const char* step = history::ZeroMeasurementStep;  // for the records
    std::optional<device::ZeroReadings> measured;
    try {
        Say(text::SetZeroPressure, text::Message);
        const device::ZeroReadings readings = session().MeasureZero();
        // Set only once the measurement has succeeded, so a failure while measuring records no
        // readings.
        measured = readings;
        // The error is computed in the display unit via displayFactor and formatted with
        // displayDecimals in the question.
        const float error = device::ZeroError(readings, displayFactor);
        const std::u16string question = lang::TranslateWithColon(text::ZeroErrorIs) +
                                        config::FormatNumber(error, displayDecimals) + u" " + displayUnit + u"\r" +
                                        lang::Translate(text::FixThisError);
        // Yes applies the readings and returns; any other answer declines them.
        if (SayMade(question, text::Message, BoxButtons::YesNo) == BoxAnswer::Yes) {
            step = history::ZeroWriteStep;
            session().ApplyZero(readings);
            Say(text::CorrectionImplemented, text::Message);
            return;
        }
        step = history::ZeroClosingStep;
        session().DeclineZero(readings);
    } catch (...) {
        // Records the failure with the stage reached and any readings already taken, before the
        // error box.
        session().ZeroFailed(step, measured);
        Say(text::ErrorZeroCorrection, text::Error);
    }
}
