// The main window: its controls, its working state and every handler bound to their events.
// The definition is split by concern over the MainF_*.cpp files; the computing lives in the
// Qt-free modules of device/, config/, trend/, files/ and lang/; the link and the poll's samples
// are the device session's (DeviceSession).
#pragma once

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "app/UserDialogs.h"
#include "config/WorkingState.h"

class QtLanguage;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTimer;
class QWidget;
class DeviceSession;
class TTrendWindow;
class HistoryBrowser;
class WindowRecorder;

namespace platform {
class InstanceLock;
}
namespace device {
class Transmitter;
}

class TMainF : public QMainWindow, public config::WorkingState {
public:
    // dialogs: where message boxes and file dialogs go; null for the real ones.
    explicit TMainF(std::unique_ptr<UserDialogs> dialogs = nullptr, QWidget* parent = nullptr);
    ~TMainF() override;

    // --- lifecycle
    void CmCreate();
    void CCmPoStartu();
    void CmExit();
    void cmClose();
    // Once the window has closed: the other windows close and every event loop ends.
    void EndProgram();
    void menuAboutClick();

    // --- device requests and the poll
    bool ConnectDevice();
    // Sets outputState for one output and tells whether its lamp takes it.
    bool EvaluateOutput(float value, float lower, float higher, int32_t mode);
    void CmDeviceInfo();
    void CmVycist();
    void CmKonfigurace();
    void CmKorekce();
    void checkActualValueClick();
    void Timer1Timer();

    // --- measurement type and units
    void checkPressureClick();
    void checkHeightLiquidColumnClick();
    void CmPa();
    void CmkPa();
    void CmMPa();
    void Cmmbar();
    void Cmbar();
    void Cmpsi();
    void Cmmm();
    void Cmm();
    void CmInch();
    void EnablePressureUnits(bool enable);
    void EnableLengthUnits(bool enable);
    void RefreshDisplay();

    // --- entry checks
    void CmFilter11();
    void CmFilter12();
    void CmFilter21();
    void CmFilter22();
    void CmFilter31();
    void CmFilter32();
    void CmFilter41();
    void CmFilter42();
    void CmFilterR();
    void CmKeyPress(char16_t Key);

    // --- files and language
    void CmSave();
    void CmLoad();
    void menuLanguageSelectionClick();
    void ApplyWindowTexts();

    // --- the trend
    void menuTrendClick();
    TTrendWindow* trendWindow = nullptr;  // created when first opened, then hidden and shown

    // --- the commissioning history (MainF_history.cpp)
    void menuHistoryClick();
    void menuReportClick();
    WindowRecorder* windowRecorder = nullptr;  // keeps the records of read, write and zero
    HistoryBrowser* historyBrowser = nullptr;  // created when first opened
    QAction* menuHistory = nullptr;           // View > History...
    QAction* menuReport = nullptr;            // File > Commissioning report...
    QWidget* reportDialog = nullptr;          // the report last shown
    QLabel* historyIndicator = nullptr;       // in the status bar, shown only while records are not kept
    QLabel* linkIndicator = nullptr;          // in the status bar, shown while the transmitter does not answer
    QLabel* accessIndicator = nullptr;        // in the status bar, shown while the system denies the transmitter

    void InitWorkingState();
    void LoadSettings();
    void SaveSettings();

    // Shows the live value in Aktualni and tells screen readers about it.
    void ShowLiveValue(const QString& text);
    // Qt's own texts in the chosen language.
    const QtLanguage& QtTexts() const { return *qtLanguage_; }

    // The simple text of the status bar's one panel.
    QString StatusText() const;
    void SetStatusText(const QString& text);

    UserDialogs& dialogs() { return *dialogs_; }

    // The session with the transmitter: the link, the poll's samples, the display scale. The
    // other windows and the records observe it.
    DeviceSession& session() { return *session_; }

    // --- controls (object names equal these member names)
    QWidget* panelLeft = nullptr;
    QPushButton* buttonDeviceInfo = nullptr;
    QPushButton* buttonreadConfiguration = nullptr;
    QPushButton* buttonWriteConfiguration = nullptr;
    QPushButton* buttonZeroCorrection = nullptr;
    QGroupBox* groupBoxTypeOfMeasurement = nullptr;
    QRadioButton* checkPressure = nullptr;
    QRadioButton* checkHeightLiquidColumn = nullptr;
    QGroupBox* captionPressureUnits = nullptr;
    QRadioButton* radioButtonPa = nullptr;
    QRadioButton* radioButtonkPa = nullptr;
    QRadioButton* radioButtonMPa = nullptr;
    QRadioButton* radioButtonMbar = nullptr;
    QRadioButton* radioButtonBar = nullptr;
    QRadioButton* radioButtonPsi = nullptr;
    QGroupBox* captionLengthUnits = nullptr;
    QRadioButton* radioButtonM = nullptr;
    QRadioButton* radioButtonInch = nullptr;
    QRadioButton* radioButtonMm = nullptr;
    QLabel* captionNominalRange = nullptr;
    QLineEdit* Rozsah = nullptr;
    QLabel* captionSpecificGravity = nullptr;
    QLineEdit* Ro = nullptr;

    QFrame* Panel4 = nullptr;
    QCheckBox* checkActualValue = nullptr;
    QLabel* Hvezdicka = nullptr;
    QLabel* Aktualni = nullptr;

    // Per output 1..4 (index 0..3).
    std::array<QFrame*, device::OutputCount> outputPanel{};
    std::array<QLabel*, device::OutputCount> captionOutput{};
    std::array<QGroupBox*, device::OutputCount> captionHigherValue{};
    std::array<QLineEdit*, device::OutputCount> higherBox{};  // V1_P2 .. V4_P2
    std::array<QGroupBox*, device::OutputCount> captionLowerValue{};
    std::array<QLineEdit*, device::OutputCount> lowerBox{};   // V1_P1 .. V4_P1
    std::array<QGroupBox*, device::OutputCount> captionConfiguraton{};
    std::array<QComboBox*, device::OutputCount> comboBoxConfiguration{};
    std::array<QProgressBar*, device::OutputCount> AHMLed{};

    QStatusBar* StatusBar1 = nullptr;
    QMenu* menuApplication = nullptr;
    QAction* menuReadConfigurationFromDisk = nullptr;
    QAction* menuWriteconfigurationToDisk = nullptr;
    QAction* menuExit = nullptr;
    QMenu* menuSettings = nullptr;
    QAction* menuLanguageSelection = nullptr;
    QMenu* menuView = nullptr;
    QAction* menuTrend = nullptr;
    QMenu* menuHelp = nullptr;
    QAction* menuAbout = nullptr;

    QTimer* Timer1 = nullptr;
    QTimer* Timer3 = nullptr;
    FileDialogSettings OpenDialog1;
    FileDialogSettings SaveDialog1;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildLayout();
    void BuildLeftPanel();
    void BuildLivePanel();
    void BuildOutputPanel(size_t index, int left, int top);
    void BuildMenu();
    void BuildStatusBar();
    // Shortcuts of the menu items, F10 for the menu, radio groups entered at the checked button.
    void BuildKeyboardAccess();
    // The names screen readers read for the controls, in the language in force.
    void ApplyAccessibleNames();
    void BindEvents();
    // The history's menu item, indicator and records, after the settings are loaded.
    void SetUpHistory();
    void ApplyHistoryTexts();
    void ShowHistoryProblem();
    // The request scheme: marks the request; false when a poll runs and it has to wait.
    bool MarkRequest(int32_t code);
    // Runs the request marked while a poll ran, if any.
    void DispatchPendingRequest();
    // Takes a read of the configuration into the working state and the boxes as it arrives.
    class ReadIntoWindow;
    // Clears requestPending when it goes, on every way out of a request's handler.
    class RequestScope;
    // The live value's look: live, or stale since the link was lost (sinceMs).
    void ShowLinkState(std::optional<int64_t> lostSinceMs);
    // A message box with translated text and caption.
    BoxAnswer Say(std::u16string_view text, std::u16string_view caption, BoxButtons buttons = BoxButtons::Ok);
    // A message box with a text already made and a translated caption.
    BoxAnswer SayMade(const std::u16string& text, std::u16string_view caption, BoxButtons buttons = BoxButtons::Ok);
    // The specific gravity in the Ro box, read in the user's locale (raises when not a number).
    double SpecificGravityText() const;

    // The threshold exit handlers' common steps for the higher or lower box of an output.
    void CheckThreshold(size_t output, bool higher);
    // Puts the focus into a box without running the exit check of the box it leaves.
    void ReturnFocusTo(QWidget* box);
    // Marks a threshold box's text as the display of its value whenever the program shows it.
    void TrackShownThresholds();

    // The measurement-type handlers' common steps.
    void ShowMeasurementType(bool pressure);
    // The unit handlers' common steps, by row of the unit tables.
    void SelectPressureUnit(int32_t index);
    void SelectLengthUnit(int32_t index);

    // A slot that runs handler through the error report.
    std::function<void()> Handler(void (TMainF::*handler)());
    void Guarded(const std::function<void()>& work);

    std::unique_ptr<UserDialogs> dialogs_;
    DeviceSession* session_ = nullptr;
    std::unique_ptr<QtLanguage> qtLanguage_;
    std::unique_ptr<platform::InstanceLock> instanceGuard_;
    QLabel* statusPanel_ = nullptr;
    int focusReturns_ = 0;  // while above 0, leaving a box runs no check
    bool centred_ = false;
};

// The one main window of the process (null before it is created and after it is destroyed).
extern TMainF* MainF;
