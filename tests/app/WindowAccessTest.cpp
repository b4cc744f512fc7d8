// The window from the keyboard and for screen readers, pasted text, and the dialogs' behaviour:
// shortcuts, F10, radio groups entered at the checked button, accessible names and values,
// one-line boxes, the chooser without a default button, the About box's border, and the folder
// the file dialogs open in.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "app/EventHooks.h"
#include "app/Oprog.h"
#include "app/ChooseLanguage.h"
#include "support/WindowFixture.h"

namespace {

// Drives the main window through the fixture's window() and dialogs(), so that keyboard,
// clipboard, accessibility and file-dialog behaviour can be checked without a user. Tests that
// send keys first call ShowActive, because shortcuts and focus moves reach only an active window.
// Tests that only read properties or call handlers directly skip that step. Tab sends its key to
// whichever widget holds focus and returns the new focus owner's objectName, so every expected
// string in the tab-order test is an object name. Name and Value read the same texts a screen
// reader receives through QAccessible.
class WindowAccess : public testsupport::WindowFixture {
protected:
    // ASSERT_TRUE inside a void helper returns only from the helper, so a failure marks the test
    // failed but the calling test goes on.
    void ShowActive() {
        window().show();
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window())) << "the window did not become active";
    }
    // The name of the control that has the focus after Tab or Shift+Tab.
    QString Tab(bool forward = true) {
        // The key goes to the widget that has focus, so the caller must give some control focus
        // first; Backtab is sent with Shift held, as a real Shift+Tab arrives.
        QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab,
                        forward ? Qt::NoModifier : Qt::ShiftModifier);
        // When focus has left every widget the result is an empty string, so that case fails the
        // comparison instead of dereferencing null.
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }
    // Both helpers use the interface unchecked, so the object must have an accessible interface.
    static QString Name(QObject* o) { return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Name); }
    static QString Value(QObject* o) { return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Value); }
};

TEST_F(WindowAccess, MenuItemsHaveTheUsualShortcutsAndKeepTheirTexts) {
    TMainF& w = window();
    EXPECT_EQ(w.menuReadConfigurationFromDisk->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(w.menuWriteconfigurationToDisk->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(w.menuExit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    EXPECT_EQ(w.menuAbout->shortcut(), QKeySequence(QStringLiteral("F1")));
    // The texts are checked in the default language, before any test switches it.
    EXPECT_EQ(w.menuReadConfigurationFromDisk->text(), QStringLiteral("Load configuration..."));
    EXPECT_EQ(w.menuExit->text(), QStringLiteral("Exit"));
    EXPECT_EQ(w.menuAbout->text(), QStringLiteral("About..."));

    // Shortcuts are delivered only to an active window, hence the window is shown and activated
    // before the key clicks.
    ShowActive();
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    // Ctrl+O and Ctrl+S each record one file-dialog request in dialogs(), in the order pressed:
    // the open dialog first, then the save dialog.
    ASSERT_EQ(dialogs().fileDialogs.size(), 2u);
    EXPECT_TRUE(dialogs().fileDialogs[0].mustExist);         // the open dialog
    EXPECT_TRUE(dialogs().fileDialogs[1].confirmOverwrite);  // the save dialog
    // The spy is attached just before F1, so only this press is counted.
    QSignalSpy about(w.menuAbout, &QAction::triggered);
    QTest::keyClick(&w, Qt::Key_F1);
    EXPECT_EQ(about.count(), 1);

    // F10 activates the menu bar at its first menu and opens it; closing that menu returns
    // keyboard input to the window for Ctrl+Q.
    QTest::keyClick(&w, Qt::Key_F10);
    EXPECT_EQ(w.menuBar()->activeAction(), w.menuApplication->menuAction());
    EXPECT_TRUE(w.menuApplication->isVisible());
    w.menuApplication->close();

    QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
    // Exit is judged by the window being hidden.
    EXPECT_FALSE(w.isVisible());
}

TEST_F(WindowAccess, TabEntersARadioGroupAtItsCheckedButtonAndLeavesItWithTheNextTab) {
    TMainF& w = window();
    ShowActive();
    // Which button the group is entered at depends on which one is checked, so the default kPa
    // must hold first.
    ASSERT_TRUE(w.radioButtonkPa->isChecked());
    // Focus starts on the control just before the pressure-unit group in the tab order.
    w.checkHeightLiquidColumn->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(Tab(), QStringLiteral("radioButtonkPa"));  // not radioButtonPa, the first of the group
    EXPECT_EQ(Tab(), QStringLiteral("Ro"));              // the length units and Rozsah are disabled
    EXPECT_EQ(Tab(false), QStringLiteral("radioButtonkPa"));
    EXPECT_EQ(Tab(false), QStringLiteral("checkPressure"));  // the measurement type: its checked button
    // Checking Bar is enough to move the group's tab entry point to Bar.
    w.radioButtonBar->setChecked(true);
    EXPECT_EQ(Tab(), QStringLiteral("radioButtonBar"));
    EXPECT_EQ(Tab(), QStringLiteral("Ro"));
    EXPECT_EQ(Tab(false), QStringLiteral("radioButtonBar"));
}

TEST_F(WindowAccess, PastedLineBreaksAndControlCharactersNeverReachABox) {
    TMainF& w = window();
    // The clipboard text ends with a line break that must not survive the paste.
    QApplication::clipboard()->setText(QStringLiteral("50\n"));
    w.higherBox[0]->selectAll();
    w.higherBox[0]->paste();
    EXPECT_EQ(w.higherBox[0]->text(), QStringLiteral("50"));
    // CmFilter11 reads the box in kPa and stores pascals: 50 × 1000 = 50000. No message box is
    // raised for the cleaned text.
    w.CmFilter11();
    EXPECT_FLOAT_EQ(w.outputHigher[0], 50000.0f);  // 50 kPa
    EXPECT_TRUE(dialogs().boxes.empty());

    w.Ro->selectAll();
    // insert is filtered like paste, so both CR and LF are dropped.
    w.Ro->insert(QStringLiteral("998.2\r\n"));
    EXPECT_EQ(w.Ro->text(), QStringLiteral("998.2"));
    // setText is filtered too: the tab and the Unicode line separator U+2028 vanish, leaving 12.
    w.lowerBox[3]->setText(QStringLiteral("1\t2\u2028"));
    EXPECT_EQ(w.lowerBox[3]->text(), QStringLiteral("12"));

    // The saved file keeps its fifteen lines.
    const std::string path = user.folder() / "pasted.cfg";
    dialogs().files.push_back(QString::fromStdString(path));
    w.CmSave();
    std::ifstream in(path);
    std::vector<std::string> lines;
    // Each line is cut at a carriage return, so the count and the content match whether the file
    // has CRLF or LF endings.
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find('\r')));
    // A line break kept in any value would add a line, so exactly 15 lines proves none was
    // written. lines[2] is the third line, which holds the Ro value.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[2], "998.2");

    // C0 control 0x01, DEL 0x7F, NEL U+0085 and the paragraph separator U+2029 are all removed,
    // while the letters stay.
    EXPECT_EQ(WithoutControlCharacters(QStringLiteral("\x01" "a\x7f" "b\u0085c\u2029")), QStringLiteral("abc"));
    // Digits, spaces and a decimal comma are not control characters and pass through unchanged.
    EXPECT_EQ(WithoutControlCharacters(QString::fromUtf8("Hustota 1 000,5 kg")), QString::fromUtf8("Hustota 1 000,5 kg"));
}

TEST_F(WindowAccess, EveryControlHasANameAScreenReaderReadsOut) {
    TMainF& w = window();
    // Names join the output number, counted from 1, with the box's role, so higherBox[0] reads as
    // Output 1.
    EXPECT_EQ(Name(w.higherBox[0]), QStringLiteral("Output 1 higher value"));
    EXPECT_EQ(Name(w.lowerBox[2]), QStringLiteral("Output 3 lower value"));
    EXPECT_EQ(Name(w.comboBoxConfiguration[1]), QStringLiteral("Output 2 configuration"));
    EXPECT_EQ(Name(w.Ro), QStringLiteral("Specific gravity[kg/m^3]"));
    EXPECT_EQ(Name(w.Rozsah), QStringLiteral("Nominal range"));
    EXPECT_EQ(Name(w.AHMLed[3]), QStringLiteral("Output 4"));
    // The lamp's value is spoken as a word: 0 reads dark and 1 reads lit.
    EXPECT_EQ(Value(w.AHMLed[3]), QStringLiteral("dark"));
    w.AHMLed[3]->setValue(1);
    EXPECT_EQ(Value(w.AHMLed[3]), QStringLiteral("lit"));
    for (QWidget* control : w.centralWidget()->findChildren<QWidget*>()) {
        // Only widgets reachable by Tab and the lamp progress bars are checked. Labels and
        // containers without tab focus are skipped.
        if (!(control->focusPolicy() & Qt::TabFocus) && !qobject_cast<QProgressBar*>(control)) continue;
        // The object name in the failure message identifies the control that has no name.
        EXPECT_FALSE(Name(control).isEmpty()) << control->objectName().toStdString();
    }

    // Accessible names change only after ApplyWindowTexts re-applies them in the newly chosen
    // shipped language.
    UseShippedLanguage(1);
    w.ApplyWindowTexts();
    EXPECT_EQ(Name(w.higherBox[0]), QString::fromUtf8("Výstup 1 horní hodnota"));
    EXPECT_EQ(Name(w.comboBoxConfiguration[3]), QString::fromUtf8("Výstup 4 konfigurace"));
    EXPECT_EQ(Name(w.Rozsah), QString::fromUtf8("Jmenovitý rozsah"));
    EXPECT_EQ(Name(w.AHMLed[0]), QString::fromUtf8("Výstup 1"));
    // AHMLed[3] was lit earlier, and its value word follows the language too.
    EXPECT_EQ(Value(w.AHMLed[3]), QString::fromUtf8("svítí"));
    UseShippedLanguage(2);
    w.ApplyWindowTexts();
    EXPECT_EQ(Name(w.lowerBox[1]), QStringLiteral("Ausgang 2 unterer Wert"));
    EXPECT_EQ(Value(w.AHMLed[0]), QStringLiteral("dunkel"));
}

// Records the accessibility events the window sends.
class EventRecorder {
public:
    // setActive makes Qt build and send accessibility events. The installed handler then sees
    // every update, and the previous handler is kept so it can be restored.
    EventRecorder() {
        QAccessible::setActive(true);  // as with a screen reader listening
        previous_ = QAccessible::installUpdateHandler(&EventRecorder::Record);
    }
    // The destructor restores the previous handler and clears the static list, so a later test
    // starts with no events recorded.
    ~EventRecorder() {
        QAccessible::installUpdateHandler(previous_);
        QAccessible::setActive(false);
        Events().clear();
    }
    // The list is a function-local static because Record is installed as a plain function pointer
    // and has no instance to store into.
    static std::vector<std::pair<QObject*, QString>>& Events() {
        static std::vector<std::pair<QObject*, QString>> events;
        return events;
    }

private:
    static void Record(QAccessibleEvent* event) {
        // Only value-change events are kept, as object and value-text pairs in arrival order.
        if (event->type() == QAccessible::ValueChanged)
            Events().emplace_back(event->object(), static_cast<QAccessibleValueChangeEvent*>(event)->value().toString());
    }
    QAccessible::UpdateHandler previous_ = nullptr;
};

TEST_F(WindowAccess, TheLiveValueAndTheLampsAreAnnouncedWhenTheyChange) {
    TMainF& w = window();
    // The live value is read out as the label's own text.
    w.ShowLiveValue(QStringLiteral("-1.500 kPa"));
    // The accessible name is the shown text itself, while the fixed caption goes to the
    // description.
    EXPECT_EQ(Name(w.Aktualni), QStringLiteral("-1.500 kPa"));
    EXPECT_EQ(w.Aktualni->accessibleDescription(), QStringLiteral("Actual value"));

    EventRecorder recorder;
    // setActive has no effect when the platform has no bridge, so the test skips rather than fail
    // on an empty list.
    if (!QAccessible::isActive())
        GTEST_SKIP() << "the platform plugin (" << QGuiApplication::platformName().toStdString()
                     << ") has no accessibility bridge to deliver change events";
    w.ShowLiveValue(QStringLiteral("12.345 kPa"));
    w.ShowLiveValue(QStringLiteral("12.345 kPa"));  // unchanged: nothing to announce
    w.AHMLed[1]->setValue(1);
    // Exactly two events are expected, in this order: one for the first live value, none for the
    // repeat, and one for the lamp.
    const std::vector<std::pair<QObject*, QString>> expected = {
        {w.Aktualni, QStringLiteral("12.345 kPa")}, {w.AHMLed[1], QStringLiteral("lit")}};
    EXPECT_EQ(EventRecorder::Events(), expected);
    EXPECT_EQ(w.Aktualni->text(), QStringLiteral("12.345 kPa"));
}

TEST_F(WindowAccess, TheChooserHasNoDefaultButtonSoEnterChoosesNothing) {
    // Neither button is default or auto-default, so Return pressed in the list has no button to
    // trigger.
    TformChooseLanguage chooser(&window());
    for (QPushButton* button : {chooser.buttonOk, chooser.Button1}) {
        EXPECT_FALSE(button->isDefault());
        EXPECT_FALSE(button->autoDefault());
    }
    // Language 0 is set first, so the test can show that choosing row 2 leaves lang::Language
    // unchanged.
    UseShippedLanguage(0);
    bool stillOpen = false;
    // SelectLanguage runs a modal loop, so the keys are sent from a zero-delay timer that fires
    // inside that loop.
    QTimer::singleShot(0, &chooser, [&] {
        chooser.listBoxLanguages->setCurrentRow(2);
        chooser.listBoxLanguages->setFocus();
        QTest::keyClick(chooser.listBoxLanguages, Qt::Key_Return);
        QTest::keyClick(chooser.listBoxLanguages, Qt::Key_Enter);
        // Visibility is recorded after both Return and keypad Enter, and before Button1 closes the
        // chooser.
        stillOpen = chooser.isVisible();
        // Button1 closes the chooser, and SelectLanguage then returns the selected row 2.
        chooser.Button1->click();
    });
    EXPECT_EQ(chooser.SelectLanguage(), 2);
    EXPECT_TRUE(stillOpen);
    // Choosing only returns the index; the global language stays 0.
    EXPECT_EQ(lang::Language, 0);
}

TEST_F(WindowAccess, TheAboutBoxHasASizeableToolWindowBorderWithoutTitleButtons) {
    TOProgramu about(&window());
    // Qt::Tool gives the thin tool-window frame. The missing close-button hint drops the title
    // buttons, and unequal minimum and maximum sizes keep the box resizable. 345 × 179 is its
    // starting size.
    EXPECT_EQ(about.windowType(), Qt::Tool);
    EXPECT_FALSE(about.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_NE(about.minimumSize(), about.maximumSize());
    EXPECT_EQ(about.size(), QSize(345, 179));
}

TEST_F(WindowAccess, FileDialogsOpenInTheFolderOfTheLastFileElseInTheHomeFolder) {
    TMainF& w = window();
#ifdef _WIN32
    const QString home = QDir::homePath();  // the user's profile: Windows takes no $HOME
#else
    // Here the assert confirms that Qt resolves the home folder inside the test's user folder.
    const QString home = QString::fromStdString(user.folder() / "home");
    ASSERT_EQ(QDir::homePath(), home);
#endif
    // Before any file is chosen, both dialogs start at home.
    EXPECT_EQ(StartFolder(w.OpenDialog1), home);
    EXPECT_EQ(StartFolder(w.SaveDialog1), home);

    std::filesystem::create_directories(user.folder() / "configs");
    const QString folder = QDir::fromNativeSeparators(QString::fromStdString(user.folder() / "configs"));
    // The queued path makes CmSave write a.cfg in configs, and then both dialogs remember that
    // folder.
    dialogs().files.push_back(folder + QStringLiteral("/a.cfg"));
    w.CmSave();
    EXPECT_EQ(w.OpenDialog1.folder, folder);
    EXPECT_EQ(w.SaveDialog1.folder, folder);
    // The load dialog still opens in the remembered folder, and cancelling it does not reset that
    // folder.
    w.CmLoad();  // cancelled: the folder stays
    EXPECT_EQ(dialogs().fileDialogs.back().folder, folder);
    EXPECT_EQ(StartFolder(w.OpenDialog1), folder);
    std::filesystem::remove_all(user.folder() / "configs");
    // StartFolder falls back to home once the remembered folder no longer exists.
    EXPECT_EQ(StartFolder(w.OpenDialog1), home);  // gone: home again

    // The real dialog opens there, with its title exactly as designed.
    QString shownFolder, shownTitle;
    // The file dialog is modal, so a zero-delay timer inspects and rejects it from inside its
    // loop. If the active modal widget is not a QFileDialog, nothing is recorded.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            shownFolder = dialog->directory().absolutePath();
            shownTitle = dialog->windowTitle();
            dialog->reject();
        }
    });
    // The dialog is rejected, so AskOpenFile returns false. It opened at home because configs had
    // been removed.
    EXPECT_FALSE(QtUserDialogs().AskOpenFile(nullptr, w.OpenDialog1));
    EXPECT_EQ(shownFolder, home);
    EXPECT_EQ(shownTitle, QString::fromUtf8("Otevření souboru konfigurace"));
}

}  // namespace
