// Window texts in the chosen language and the language chooser.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include "app/ChooseLanguage.h"
#include "app/MainF.h"
#include "app/QtLanguage.h"
#include "app/QtText.h"
#include "app/DeviceSession.h"
#include "app/TrendWindow.h"
#include "config/OutputMode.h"
#include "lang/Lang.h"
#include "lang/Texts.h"

namespace {
// T returns the translation of an English text as a QString; Ellipsis returns its translated form
// with an ellipsis, used for items that open a dialog.
QString T(std::u16string_view english) { return Q(lang::Translate(english)); }
QString Ellipsis(std::u16string_view english) { return Q(lang::TranslateWithEllipsis(english)); }
}  // namespace

void TMainF::ApplyWindowTexts() {
    // The language file is reloaded on every call, so a language just chosen in the chooser takes
    // effect.
    lang::LoadLanguageFile();

    setWindowTitle(T(text::ProgramTitle));
    menuApplication->setTitle(T(text::File));
    menuReadConfigurationFromDisk->setText(Ellipsis(text::LoadConfiguration));
    menuWriteconfigurationToDisk->setText(Ellipsis(text::SaveConfiguration));
    menuExit->setText(T(text::Exit));
    menuSettings->setTitle(T(text::Settings));
    menuLanguageSelection->setText(Ellipsis(text::LanguageSelection));
    menuHelp->setTitle(T(text::Help));
    menuAbout->setText(Ellipsis(text::About));
    menuView->setTitle(T(text::View));
    menuTrend->setText(Ellipsis(text::Trend));
    if (trendWindow != nullptr) trendWindow->ApplyTexts();
    ApplyHistoryTexts();
    accessIndicator->setText(T(text::NoAccessToTransmitter));
    // The link indicator's text is rebuilt from the current lost time, so it also switches to the
    // new language.
    ShowLinkState(session().lostSince());
    groupBoxTypeOfMeasurement->setTitle(T(text::TypeOfMeasurement));
    captionLengthUnits->setTitle(T(text::UnitsOfLength));
    captionPressureUnits->setTitle(T(text::PressureUnits));
    checkActualValue->setText(T(text::ActualValue));
    for (size_t i = 0; i < device::OutputCount; ++i)
        captionOutput[i]->setText(T(text::Output) + u' ' + QString::number(i + 1));
    for (QGroupBox* box : captionHigherValue) box->setTitle(T(text::HigherValue));
    for (QGroupBox* box : captionLowerValue) box->setTitle(T(text::LowerValue));
    for (QGroupBox* box : captionConfiguraton) box->setTitle(T(text::Configuration));
    checkPressure->setText(T(text::Pressure));
    checkHeightLiquidColumn->setText(T(text::HeightOfLiquidColumn));
    captionNominalRange->setText(T(text::NominalRange));
    captionSpecificGravity->setText(T(text::SpecificGravity) + QStringLiteral("[kg/m^3]"));
    buttonZeroCorrection->setText(T(text::ZeroCorrection));
    buttonreadConfiguration->setText(T(text::ReadConfiguration));
    buttonWriteConfiguration->setText(T(text::WriteConfiguration));
    buttonDeviceInfo->setText(T(text::DeviceInfo));

    // The order of these texts must match the combo indices, which are saved to and loaded from
    // configuration files as numbers.
    const std::u16string_view modes[config::OutputModeCount] = {
        text::ModeOff, text::ModeCompression, text::ModeExtraction, text::ModeCorrectValue, text::ModeErrorValue};
    for (QComboBox* combo : comboBoxConfiguration) {
        // Blocking signals keeps handlers from seeing the selection that clear() briefly drops to
        // -1; the old index is then restored, and an empty selection stays -1.
        const QSignalBlocker bulkUpdate(combo);
        const int selected = combo->currentIndex();
        combo->clear();
        for (std::u16string_view mode : modes) combo->addItem(T(mode));
        combo->setCurrentIndex(selected);
    }

    ApplyAccessibleNames();
    // Qt's own texts follow the effective language, passed by its short code.
    qtLanguage_->Follow(lang::languageShorts[static_cast<size_t>(lang::EffectiveLanguage())]);
    SetStatusText(QString());
}

void TMainF::menuLanguageSelectionClick() {
    // Texts are reapplied only when the chooser returns 1; any other result, or a missing chooser,
    // leaves them unchanged.
    if (formChooseLanguage != nullptr && formChooseLanguage->SelectLanguage() == 1) ApplyWindowTexts();
}
