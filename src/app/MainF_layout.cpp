// The main window's controls, as designed: names, kinds, positions, texts, colours and fonts.
#include "app/MainF.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>

#include "app/EventHooks.h"
#include "app/Lamp.h"
#include "app/Pictures.h"
#include "app/WindowLook.h"
#include "platform/UsbAccess.h"

namespace {

// The client height includes the status bar; BuildLayout subtracts StatusBarHeight, so the central
// area is 640 pixels high.
constexpr int ClientWidth = 637;
constexpr int ClientHeight = 659;
constexpr int StatusBarHeight = 19;
// The window background; PanelColour paints the live panel and the four output panels.
const QColor WindowColour(226, 238, 254);
const QColor PanelColour(183, 205, 225);

// The yellow behind each Output caption.
const QColor CaptionColour(238, 238, 0);

// Make creates a widget of any type, passing the extra arguments before the parent as Qt
// constructors such as (text, parent) expect. It then sets the object name and the geometry in
// parent coordinates; the parent owns the result.
template <typename Control, typename... Args>
Control* Make(QWidget* parent, const char* name, QRect geometry, Args&&... args) {
    auto* control = new Control(std::forward<Args>(args)..., parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(geometry);
    return control;
}

// An edit box of one line: pasted line breaks and other control characters are dropped.
QLineEdit* Box(QWidget* parent, const char* name, QRect geometry, const QString& text = QString()) {
    // A box's text defaults to empty unless a text is given.
    auto* box = Make<QLineEdit>(parent, name, geometry, text);
    KeepSingleLine(box);
    return box;
}

QRadioButton* UnitButton(QWidget* parent, const char* name, int top, const char* text) {
    // Unit buttons share left 16 and size 113 by 17; callers space them 24 pixels apart by top.
    return Make<QRadioButton>(parent, name, QRect(16, top, 113, 17), QString::fromUtf8(text));
}

QString Numbered(const char* stem, size_t index, const char* tail = "") {
    // Numbering is one-based: Numbered("V", 0, "_P2") gives "V1_P2".
    return QString::fromLatin1(stem) + QString::number(index + 1) + QString::fromLatin1(tail);
}

}  // namespace

void TMainF::BuildLayout() {
    setObjectName(QStringLiteral("MainF"));
    setWindowTitle(QStringLiteral("KD4410 User Software"));
    setWindowIcon(MakeWindowIcon());
    // No maximize button; together with the fixed size set at the end, the window cannot be
    // resized.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(SansSerifFont(13));

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("clientArea"));
    // 659 minus 19 leaves 640 pixels of height for the controls above the status bar.
    client->setFixedSize(ClientWidth, ClientHeight - StatusBarHeight);
    PaintBackground(client, WindowColour);
    setCentralWidget(client);

    BuildLeftPanel();
    BuildLivePanel();
    // The output panels form a two-by-two grid: outputs 1 and 2 on top at y 191, outputs 3 and 4
    // below at y 416, with columns at x 232 and 434. These arrays need one entry per output.
    const int lefts[] = {232, 434, 232, 434};
    const int tops[] = {191, 191, 416, 416};
    for (size_t i = 0; i < device::OutputCount; ++i) BuildOutputPanel(i, lefts[i], tops[i]);
    BuildMenu();
    BuildStatusBar();
    BuildKeyboardAccess();

    // Both timers tick once a second; the constructor starts them after the layout is built, and
    // the start-up step stops Timer3.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    Timer3 = new QTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setInterval(1000);

    // The filter is made of |-separated pairs of a description and a pattern. The folders start
    // empty and are filled by RememberFolder after the first file choice.
    const QString filter = QString::fromUtf8("Soubory konfigurace|*.cfg|Všechny soubory|*.*");
    OpenDialog1 = {QString::fromUtf8("Otevření souboru konfigurace"), filter, QStringLiteral("*.cfg"),
                   /*mustExist=*/true, /*confirmOverwrite=*/false, /*folder=*/QString()};
    SaveDialog1 = {QString::fromUtf8("Zápis souboru konfigurace"), filter, QStringLiteral("*.cfg"),
                   /*mustExist=*/false, /*confirmOverwrite=*/true, /*folder=*/QString()};

    // The window is fixed at the size its contents ask for.
    setFixedSize(sizeHint());
}

void TMainF::BuildLeftPanel() {
    QWidget* client = centralWidget();
    // The left panel spans the full 640-pixel client height.
    panelLeft = Make<QWidget>(client, "panelLeft", QRect(0, 0, 230, 640));
    PaintBackground(panelLeft, WindowColour);

    // Each row holds the address of the member pointer, so the loop below fills the fields
    // buttonDeviceInfo through buttonZeroCorrection.
    struct ButtonRow { QPushButton** field; const char* name; int top; const char* text; ButtonPicture picture; };
    const ButtonRow buttons[] = {
        {&buttonDeviceInfo, "buttonDeviceInfo", 18, "Device Info", ButtonPicture::DeviceInfo},
        {&buttonreadConfiguration, "buttonreadConfiguration", 57, "Read configuration", ButtonPicture::ReadConfiguration},
        {&buttonWriteConfiguration, "buttonWriteConfiguration", 96, "Write configuration", ButtonPicture::WriteConfiguration},
        {&buttonZeroCorrection, "buttonZeroCorrection", 135, "Zero correction", ButtonPicture::ZeroCorrection},
    };
    for (const ButtonRow& row : buttons) {
        *row.field = Make<QPushButton>(panelLeft, row.name, QRect(8, row.top, 200, 33), QString::fromLatin1(row.text));
        (*row.field)->setIcon(QIcon(MakeButtonPicture(row.picture)));
        (*row.field)->setIconSize(QSize(24, 24));
    }

    const QFont choiceFont = SansSerifFont(11, true);
    groupBoxTypeOfMeasurement = Make<QGroupBox>(panelLeft, "groupBoxTypeOfMeasurement", QRect(10, 184, 198, 80),
                                                QStringLiteral("Type of measurement"));
    checkPressure = Make<QRadioButton>(groupBoxTypeOfMeasurement, "checkPressure", QRect(16, 24, 120, 17),
                                       QStringLiteral("Pressure"));
    checkHeightLiquidColumn = Make<QRadioButton>(groupBoxTypeOfMeasurement, "checkHeightLiquidColumn",
                                                 QRect(16, 48, 220, 17), QStringLiteral("Height of the liquid column"));
    // Radio buttons are exclusive among siblings of the same parent, so each group box holds one
    // choice; pressure, kPa and mm start checked.
    checkPressure->setChecked(true);

    captionPressureUnits = Make<QGroupBox>(panelLeft, "captionPressureUnits", QRect(8, 270, 200, 170),
                                           QStringLiteral("Pressure units"));
    radioButtonPa = UnitButton(captionPressureUnits, "radioButtonPa", 24, "Pa");
    radioButtonkPa = UnitButton(captionPressureUnits, "radioButtonkPa", 48, "kPa");
    radioButtonMPa = UnitButton(captionPressureUnits, "radioButtonMPa", 72, "MPa");
    radioButtonMbar = UnitButton(captionPressureUnits, "radioButtonMbar", 96, "mbar");
    radioButtonBar = UnitButton(captionPressureUnits, "radioButtonBar", 120, "bar");
    radioButtonPsi = UnitButton(captionPressureUnits, "radioButtonPsi", 144, "psi");
    radioButtonkPa->setChecked(true);

    captionLengthUnits = Make<QGroupBox>(panelLeft, "captionLengthUnits", QRect(8, 444, 200, 96),
                                         QStringLiteral("Units of length"));
    radioButtonM = UnitButton(captionLengthUnits, "radioButtonM", 24, "m");
    radioButtonInch = UnitButton(captionLengthUnits, "radioButtonInch", 48, "inch");
    radioButtonMm = UnitButton(captionLengthUnits, "radioButtonMm", 72, "mm");
    radioButtonMm->setChecked(true);

    // Only the radio buttons get the smaller bold font; the group titles keep the window font.
    for (QRadioButton* radio : {checkPressure, checkHeightLiquidColumn, radioButtonPa, radioButtonkPa,
                                radioButtonMPa, radioButtonMbar, radioButtonBar, radioButtonPsi, radioButtonM,
                                radioButtonInch, radioButtonMm})
        radio->setFont(choiceFont);

    captionNominalRange = Make<QLabel>(panelLeft, "captionNominalRange", QRect(18, 546, 190, 16),
                                       QStringLiteral("Nominal range"));
    Rozsah = Box(panelLeft, "Rozsah", QRect(18, 562, 190, 24));
    // The nominal range box is disabled, so it only shows a value and cannot be edited.
    Rozsah->setEnabled(false);
    captionSpecificGravity = Make<QLabel>(panelLeft, "captionSpecificGravity", QRect(18, 590, 190, 16),
                                          QStringLiteral("Specific gravity[kg/m^3]"));
    // Ro starts at 1000, the text InitWorkingState reads at start-up.
    Ro = Box(panelLeft, "Ro", QRect(18, 606, 190, 24), QStringLiteral("1000"));
}

void TMainF::BuildLivePanel() {
    Panel4 = Make<QFrame>(centralWidget(), "Panel4", QRect(231, 0, 403, 189));
    Panel4->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PaintBackground(Panel4, PanelColour);
    checkActualValue = Make<QCheckBox>(Panel4, "checkActualValue", QRect(15, 18, 121, 17), QStringLiteral("Actual value"));
    checkActualValue->setFont(SansSerifFont(11, true));
    Hvezdicka = Make<QLabel>(Panel4, "Hvezdicka", QRect(389, 17, 17, 16), QStringLiteral("*"));
    // The reading fills the bottom 100 pixels of the 189-pixel panel, starting at y 89.
    Aktualni = Make<QLabel>(Panel4, "Aktualni", QRect(0, 189 - 100, 403, 100), QStringLiteral(".........."));
    Aktualni->setAlignment(Qt::AlignCenter);
    Aktualni->setFont(PixelFont(QStringLiteral("Verdana"), 27));
    Aktualni->setStyleSheet(QStringLiteral("color: black; background-color: white;"));
}

void TMainF::BuildOutputPanel(size_t i, int left, int top) {
    // These names are indexed by output, so i must be below 4.
    const char* panelNames[] = {"Panel1", "Panel2", "Panel3", "panelOutput4"};
    QFrame* panel = Make<QFrame>(centralWidget(), panelNames[i], QRect(left, top, 200, 223));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PaintBackground(panel, PanelColour);
    panel->setFont(SansSerifFont(11, true));
    outputPanel[i] = panel;

    const int captionWidth = i == 2 ? 97 : 158;
    captionOutput[i] = Make<QLabel>(panel, qPrintable(Numbered("captionOutput", i)), QRect(8, 8, captionWidth, 17),
                                    Numbered("Output ", i));
    captionOutput[i]->setFont(PixelFont(QStringLiteral("Verdana"), 13));
    PaintBackground(captionOutput[i], CaptionColour);

    captionHigherValue[i] = Make<QGroupBox>(panel, qPrintable(Numbered("captionHigherValue", i)),
                                            QRect(8, 40, 158, 44), QStringLiteral("Higher value"));
    // The higher box is named V<n>_P2 and the lower V<n>_P1, numbered from 1; both start at "0".
    higherBox[i] = Box(captionHigherValue[i], qPrintable(Numbered("V", i, "_P2")), QRect(16, 16, 130, 21),
                       QStringLiteral("0"));
    captionLowerValue[i] = Make<QGroupBox>(panel, qPrintable(Numbered("captionLowerValue", i)),
                                           QRect(8, 96, 158, 44), QStringLiteral("Lower value"));
    lowerBox[i] = Box(captionLowerValue[i], qPrintable(Numbered("V", i, "_P1")), QRect(16, 16, 130, 21),
                      QStringLiteral("0"));
    captionConfiguraton[i] = Make<QGroupBox>(panel, qPrintable(Numbered("captionConfiguraton", i)),
                                             QRect(8, 152, 158, 44), QStringLiteral("Configuration"));
    comboBoxConfiguration[i] = Make<QComboBox>(captionConfiguraton[i], qPrintable(Numbered("comboBoxConfiguration", i)),
                                               QRect(16, 16, 130, 21));
    // These initial item texts are replaced with translated ones by ApplyWindowTexts, which keeps
    // the selected index.
    comboBoxConfiguration[i]->addItems({QString::fromUtf8("Vypnutý"), QStringLiteral("Komprese"),
                                        QString::fromUtf8("Odsávání"), QString::fromUtf8("Správný tlak"),
                                        QString::fromUtf8("Chybový tlak")});
    // No mode is selected until a file or the transmitter supplies one.
    comboBoxConfiguration[i]->setCurrentIndex(-1);

    const int lampTop = i == 0 ? 10 : 8;
    const int lampHeight = i == 2 ? 26 : 24;
    // The lamp is a progress bar with range 0 to 1: value 0 shows the black background, and 1
    // fills it with the lime chunk.
    AHMLed[i] = Make<QProgressBar>(panel, qPrintable(Numbered("AHMLed", i)), QRect(152, lampTop, 44, lampHeight));
    SpeakAsLamp(AHMLed[i]);
    AHMLed[i]->setRange(0, 1);
    AHMLed[i]->setValue(0);
    AHMLed[i]->setTextVisible(false);
    AHMLed[i]->setStyleSheet(QStringLiteral(
        "QProgressBar { background-color: black; border: 3px solid gray; }"
        "QProgressBar::chunk { background-color: lime; }"));
}

void TMainF::BuildMenu() {
    // Adds an item with its text and object name and returns it, so the fields below can be
    // assigned in one line each.
    auto addAction = [](QMenu* menu, const char* name, const char* text) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        action->setObjectName(QLatin1String(name));
        return action;
    };
    // The menu titles set here are replaced by ApplyWindowTexts.
    menuApplication = menuBar()->addMenu(QStringLiteral("Aplikace"));
    menuApplication->setObjectName(QStringLiteral("menuApplication"));
    menuReadConfigurationFromDisk = addAction(menuApplication, "menuReadConfigurationFromDisk", "Load configuration");
    menuWriteconfigurationToDisk = addAction(menuApplication, "menuWriteconfigurationToDisk", "Save configuration");
    menuExit = addAction(menuApplication, "menuExit", "Exit");
    menuSettings = menuBar()->addMenu(QStringLiteral("Settings"));
    menuSettings->setObjectName(QStringLiteral("menuSettings"));
    menuLanguageSelection = addAction(menuSettings, "menuLanguageSelection", "Language selection...");
    menuView = menuBar()->addMenu(QStringLiteral("View"));
    menuView->setObjectName(QStringLiteral("menuView"));
    menuTrend = addAction(menuView, "menuTrend", "Trend...");
    // Ctrl+T opens the trend window without going through the menu.
    menuTrend->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    menuHelp = menuBar()->addMenu(QStringLiteral("Help"));
    menuHelp->setObjectName(QStringLiteral("menuHelp"));
    menuAbout = addAction(menuHelp, "menuAbout", "About...");
}

void TMainF::BuildStatusBar() {
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // The fixed height matches the 19 pixels subtracted from the client area, so the window's
    // total height stays at 659.
    StatusBar1->setFixedHeight(StatusBarHeight);
    StatusBar1->setSizeGripEnabled(false);
    // A permanent label, not showMessage(): menu hover tips must not wipe the text.
    statusPanel_ = new QLabel(QStringLiteral("Start..."), StatusBar1);
    statusPanel_->setObjectName(QStringLiteral("StatusBar1Panel"));
    // Stretch 1 lets the status text take the free width, pushing the permanent indicators to the
    // right edge.
    StatusBar1->addWidget(statusPanel_, 1);
    // Shown while a transmitter is attached that the system keeps from this user (the udev rule
    // on Linux, the WinUSB driver on Windows); the tool tip says what to do.
    accessIndicator = new QLabel(StatusBar1);
    accessIndicator->setObjectName(QStringLiteral("accessIndicator"));
    accessIndicator->setStyleSheet(QStringLiteral("color: #b00000;"));
    // The tool tip joins the reason for the missing access and its remedy, separated by a colon.
    accessIndicator->setToolTip(QString::fromUtf8(platform::UsbAccessReason()) + QStringLiteral(": ") +
                                QString::fromUtf8(platform::UsbAccessFix()));
    accessIndicator->hide();
    StatusBar1->addPermanentWidget(accessIndicator);
    // Shown from a lost link until the transmitter answers again, with the time of its last reply.
    linkIndicator = new QLabel(StatusBar1);
    // Hidden until ShowLinkState is given a lost time.
    linkIndicator->setObjectName(QStringLiteral("linkIndicator"));
    linkIndicator->setStyleSheet(QStringLiteral("color: #b00000;"));
    linkIndicator->hide();
    StatusBar1->addPermanentWidget(linkIndicator);
    setStatusBar(StatusBar1);
}

// Reads the permanent label, not QStatusBar's temporary message.
QString TMainF::StatusText() const { return statusPanel_->text(); }

void TMainF::SetStatusText(const QString& text) { statusPanel_->setText(text); }
