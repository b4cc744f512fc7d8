// Checks run when the operator leaves a threshold box or the specific-gravity box. They warn
// but never refuse: after a warning the focus goes back into the box and the value is taken.
#include <QLineEdit>
#include <QRadioButton>

#include "app/EventHooks.h"
#include "app/MainF.h"
#include "app/QtText.h"
#include "platform/CheckedArithmetic.h"
#include "config/Units.h"
#include "files/ParseNumber.h"
#include "lang/Texts.h"

namespace {
// A threshold may exceed the highest one by 1 %.
constexpr double ThresholdTolerance = 1.01;

// Whether text is how the boxes show value (Pa) in the display unit.
bool IsDisplayOf(const QString& text, float value, float factor, int32_t decimals) {
    try {
        return text == Q(config::FormatNumber(static_cast<double>(value) * factor, decimals));
    } catch (...) {
        return false;
    }
}
}  // namespace

void TMainF::ReturnFocusTo(QWidget* box) {
    ++focusReturns_;
    box->setFocus();
    --focusReturns_;
}

void TMainF::TrackShownThresholds() {
    for (size_t i = 0; i < device::OutputCount; ++i) {
        for (const bool higher : {true, false}) {
            TrackDisplayedText(higher ? higherBox[i] : lowerBox[i], [this, i, higher](const QString& text) {
                return IsDisplayOf(text, (higher ? outputHigher : outputLower)[i], displayFactor, displayDecimals);
            });
        }
    }
}

void TMainF::CheckThreshold(size_t output, bool higher) {
    QLineEdit* box = higher ? higherBox[output] : lowerBox[output];
    // Output 1 takes the focus back after its range message, the others before it.
    const bool focusBeforeMessage = output != 0;
    float& field = (higher ? outputHigher : outputLower)[output];
    // Left as the program filled it (also after the field was rescaled since), the box stands
    // for the exact value, not for its rounded text.
    const bool unedited = !box->isModified() && (ShowsDisplayedText(box) ||
                                                 IsDisplayOf(box->text(), field, displayFactor, displayDecimals));
    try {
        const double typed = files::ParseNumber(U16(box->text()));
        const double pascals = platform::CheckedDivide(typed, displayFactor);
        if (pascals > thresholdMax * ThresholdTolerance || pascals < thresholdMin) {
            if (focusBeforeMessage) ReturnFocusTo(box);
            Say(text::ValueOutOfRange, text::Error);
            if (!focusBeforeMessage) ReturnFocusTo(box);
        }
        const double h = files::ParseNumber(U16(higherBox[output]->text()));
        const double l = files::ParseNumber(U16(lowerBox[output]->text()));
        if (h < l) {
            Say(higher ? text::ValueLessThanLower : text::ValueGreaterThanHigher, text::Error);
            ReturnFocusTo(box);
        }
        if (!unedited) field = platform::CheckedToFloat(pascals);
    } catch (...) {
        Say(text::NotValidRealNumber, text::Error);
        ReturnFocusTo(box);
    }
}

void TMainF::CmFilter11() { CheckThreshold(0, true); }
void TMainF::CmFilter12() { CheckThreshold(0, false); }
void TMainF::CmFilter21() { CheckThreshold(1, true); }
void TMainF::CmFilter22() { CheckThreshold(1, false); }
void TMainF::CmFilter31() { CheckThreshold(2, true); }
void TMainF::CmFilter32() { CheckThreshold(2, false); }
void TMainF::CmFilter41() { CheckThreshold(3, true); }
void TMainF::CmFilter42() { CheckThreshold(3, false); }

void TMainF::CmFilterR() {
    try {
        density = platform::CheckedToFloat(files::ParseNumber(U16(Ro->text())));
        if (density > device::MaxSpecificGravity || density < device::MinSpecificGravity) {
            ReturnFocusTo(Ro);
            Say(text::ValueOutOfRange, text::Error);
        }
        const config::LengthUnit* unit = radioButtonMm->isChecked()     ? &config::LengthUnits[0]
                                         : radioButtonM->isChecked()    ? &config::LengthUnits[1]
                                         : radioButtonInch->isChecked() ? &config::LengthUnits[2]
                                                                        : nullptr;
        if (unit != nullptr) lengthFactor = config::LengthFactor(unit->numerator, density);
        if (checkHeightLiquidColumn->isChecked()) {
            // The thresholds stay in Pa, so the heights they stand for stay as shown.
            const double ratio = platform::CheckedDivide(density, previousDensity);
            for (size_t i = 0; i < device::OutputCount; ++i) {
                outputLower[i] = platform::CheckedToFloat(ratio * outputLower[i]);
                outputHigher[i] = platform::CheckedToFloat(ratio * outputHigher[i]);
            }
            displayFactor = lengthFactor;
        }
        previousDensity = density;
    } catch (...) {
        Say(text::InvalidRealNumber, text::Error);
        ReturnFocusTo(Ro);
    }
}

void TMainF::CmKeyPress(char16_t Key) {
    if (Key == u'\r') CmFilterR();
}
