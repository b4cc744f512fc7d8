// Saving and loading configuration files from the window.
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <filesystem>
#include <fstream>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "support/DeviceWindowFixture.h"
#include "support/SmallFileLimit.h"

namespace {

using namespace testsupport;

// Opens in binary mode so the "\r\n" line ends reach the comparisons exactly as written. The tests
// compare these bytes directly, check prefixes of them, or edit them in place.
std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ConfigFileWindow : public DeviceWindowFixture {
protected:
    // Sets the pressure and length units before the pressure-type click, so the threshold boxes
    // are filled in kPa from the start. The round-trip test expects 50000 Pa to read as "50.000"
    // in kPa.
    void SetUp() override {
        DeviceWindowFixture::SetUp();
        window().displayUnit = window().pressureUnit = u"kPa";
        window().lengthUnit = u"mm";
        window().checkPressureClick();
    }

    // The path has to be queued before CmSave runs, because the save command takes its file name
    // from the next recorded file-dialog answer.
    void Save(const std::string& path) {
        dialogs().files.push_back(QString::fromStdString(path));
        window().CmSave();
    }
    void Load(const std::string& path) {
        dialogs().files.push_back(QString::fromStdString(path));
        window().CmLoad();
    }
    // Uses values that are easy to tell apart: a fraction, a negative, a zero and mode -1 (no
    // selection). A load that drops, swaps or rounds any field then shows up in the checks.
    void Configure() {
        window().outputHigher = {50000, 80000, 0.125f, -1};
        window().outputLower = {10000, -5000, 0, -2};
        const int modes[] = {1, 2, 0, -1};
        for (size_t i = 0; i < 4; ++i) window().comboBoxConfiguration[i]->setCurrentIndex(modes[i]);
        window().Ro->setText(QStringLiteral("998.5"));
    }
    // Gives every field a value unlike Configure's, so each restored value in the checks must have
    // come from the file.
    void ChangeEverything() {
        window().outputHigher.fill(1);
        window().outputLower.fill(1);
        for (auto* combo : window().comboBoxConfiguration) combo->setCurrentIndex(3);
        window().Ro->setText(QStringLiteral("1"));
    }
};

TEST_F(ConfigFileWindow, SavingAndLoadingBringsEverythingBackInBothTypes) {
    // Runs the same round trip once for each measurement type, because the type letter is the
    // second line of the file.
    for (bool pressure : {true, false}) {
        SCOPED_TRACE(pressure ? "pressure" : "liquid column");
        Configure();
        if (!pressure) window().checkHeightLiquidColumnClick();
        else window().checkPressureClick();
        const std::string path = user.folder() / "saved.cfg";
        Save(path);
        EXPECT_TRUE(dialogs().boxes.empty());
        // The first 26 bytes are the 21-character header with CRLF (23 bytes), then "p" or "h"
        // with CRLF (3 bytes).
        EXPECT_EQ(Contents(path).substr(0, 26), std::string("*** KD4410 CONFIG ***\r\n") + (pressure ? "p" : "h") + "\r\n");
        ChangeEverything();
        // Pressure is forced before loading, so in the liquid-column pass only the file can bring
        // the type back to liquid column.
        window().checkPressureClick();
        Load(path);
        EXPECT_TRUE(dialogs().boxes.empty());
        EXPECT_EQ(window().outputHigher, (std::array<float, 4>{50000, 80000, 0.125f, -1}));
        EXPECT_EQ(window().outputLower, (std::array<float, 4>{10000, -5000, 0, -2}));
        EXPECT_EQ(window().comboBoxConfiguration[1]->currentIndex(), 2);
        EXPECT_EQ(window().comboBoxConfiguration[3]->currentIndex(), -1);
        EXPECT_EQ(window().Ro->text(), QStringLiteral("998.5"));
        EXPECT_EQ(window().isPressure, pressure);
        EXPECT_EQ(window().checkPressure->isChecked(), pressure);
        // The box shows the stored Pa value in the display unit: 50000 Pa reads "50.000" in kPa,
        // and the liquid-column pass shows millimetres instead.
        EXPECT_EQ(window().higherBox[0]->text(), pressure ? QStringLiteral("50.000") : QStringLiteral("5097"));
    }
    // fileDialogs keeps every dialog in order: [0] is the first save and [1] is the first load.
    EXPECT_EQ(dialogs().fileDialogs[0].title, QString::fromUtf8("Zápis souboru konfigurace"));
    EXPECT_EQ(dialogs().fileDialogs[1].title, QString::fromUtf8("Otevření souboru konfigurace"));
}

TEST_F(ConfigFileWindow, ACancelledDialogDoesNothing) {
    // An empty answer stands for a cancelled dialog. Both dialogs are still recorded, but no
    // message box follows.
    dialogs().files.push_back(QString());
    window().CmSave();
    dialogs().files.push_back(QString());
    window().CmLoad();
    EXPECT_TRUE(dialogs().boxes.empty());
    EXPECT_EQ(dialogs().fileDialogs.size(), 2u);
}

TEST_F(ConfigFileWindow, AWrongHeaderChangesNothing) {
    const std::string path = user.folder() / "wrong.cfg";
    // The header has one extra space before its CRLF. The whole file is refused, so neither Ro nor
    // the type from SetUp change.
    std::ofstream(path, std::ios::binary) << "*** KD4410 CONFIG *** \r\nh\r\n5\r\n1\r\n1\r\n1\r\n";
    Configure();
    Load(path);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{QStringLiteral("Cannot open file")});
    EXPECT_EQ(dialogs().boxes[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(window().Ro->text(), QStringLiteral("998.5"));
    EXPECT_TRUE(window().configPressureMode);
}

TEST_F(ConfigFileWindow, ABadModeLineKeepsTheLinesBeforeItAndAppliesNoType) {
    Configure();
    const std::string path = user.folder() / "bad.cfg";
    Save(path);
    std::string text = Contents(path);
    // Switches the type line from "p" to "h", so the test can see whether the type is taken
    // without being applied.
    text.replace(text.find("\r\np\r\n"), 5, "\r\nh\r\n");
    size_t start = 0;
    for (int n = 1; n < 12; ++n) start = text.find("\r\n", start) + 2;  // line 12, the mode of output 3
    // Output 3's mode was written as the single character "0". "2.0" is not a whole number, so
    // reading stops at that line.
    text.replace(start, 1, "2.0");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    ChangeEverything();
    const QString boxBefore = window().higherBox[0]->text();
    Load(path);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{QStringLiteral("Cannot open file")});
    EXPECT_FALSE(window().configPressureMode);     // taken
    EXPECT_EQ(window().Ro->text(), QStringLiteral("998.5"));  // taken
    EXPECT_EQ(window().outputHigher[1], 80000.0f);  // output 2 taken
    EXPECT_EQ(window().outputHigher[2], 0.125f);    // both values of output 3 taken
    EXPECT_EQ(window().comboBoxConfiguration[2]->currentIndex(), 3);  // its mode not
    EXPECT_EQ(window().outputHigher[3], 1.0f);      // output 4 not
    EXPECT_TRUE(window().checkPressure->isChecked());  // the type is not applied
    EXPECT_EQ(window().higherBox[0]->text(), boxBefore);
}

TEST_F(ConfigFileWindow, AShortFileIsReportedAfterTheLinesItHas) {
    const std::string path = user.folder() / "short.cfg";
    std::ofstream(path, std::ios::binary) << "*** KD4410 CONFIG ***\r\np\r\n1000\r\n42\r\n";
    ChangeEverything();
    Load(path);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{QStringLiteral("Cannot open file")});
    EXPECT_EQ(window().outputHigher[0], 42.0f);
    EXPECT_EQ(window().outputLower[0], 1.0f);
}

TEST_F(ConfigFileWindow, AFileThatCannotBeReadOrWrittenIsReported) {
    // A missing file on load and a missing folder on save both give the same message.
    Load(user.folder() / "missing.cfg");
    Save(user.folder() / "no-such-folder/x.cfg");
    EXPECT_EQ(BoxTexts(), (std::vector<QString>{QStringLiteral("Cannot open file"), QStringLiteral("Cannot open file")}));
}

TEST_F(ConfigFileWindow, LoadingAFifoIsReportedAtOnceInsteadOfWaitingForAWriter) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no named pipes in the file system (mkfifo)";
#else
    const std::string fifo = user.folder() / "pipe.cfg";
    // Opening a FIFO for reading with no writer would block. The test expects the load to report
    // the FIFO at once; otherwise this test would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Load(fifo);
    EXPECT_EQ(BoxTexts(), std::vector<QString>{QStringLiteral("Cannot open file")});
#endif
}

TEST_F(ConfigFileWindow, ASaveOntoAFullDiskIsReportedAndKeepsTheEarlierFile) {
    KD4410_SKIP_WITHOUT_FILE_SIZE_LIMIT();
    Configure();
    const std::string path = user.folder() / "kept.cfg";
    Save(path);
    const std::string earlier = Contents(path);
    ChangeEverything();
    {
        // The second save must fail while fullDisk exists. The braces end it before the checks,
        // and the file on disk must still hold the earlier bytes.
        SmallFileLimit fullDisk(16);
        Save(path);
    }
    EXPECT_EQ(BoxTexts(), std::vector<QString>{QStringLiteral("Cannot open file")});
    EXPECT_EQ(Contents(path), earlier);
}

TEST_F(ConfigFileWindow, AModeOutsideTheListLoadsAsNoSelectionAndSavesAsMinusOne) {
    Configure();
    const std::string path = user.folder() / "modes.cfg";
    Save(path);
    std::string text = Contents(path);
    // "\r\n1\r\n80000" is output 1's mode followed by output 2's higher value. Only the mode is
    // replaced, with 7, which is not an index in the list.
    text.replace(text.find("\r\n1\r\n80000"), 5, "\r\n7\r\n");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    Load(path);
    EXPECT_EQ(window().comboBoxConfiguration[0]->currentIndex(), -1);
    Save(path);
    // The combo box now has no selection, which is written back as "-1".
    EXPECT_NE(Contents(path).find("\r\n-1\r\n80000"), std::string::npos);
}

TEST_F(ConfigFileWindow, ATypedThresholdNotYetCheckedIsNotSaved) {
    Configure();
    // setText alone does not run the box's exit check. The saved value is therefore still the
    // 50000 from Configure, written with six decimals.
    window().higherBox[0]->setText(QStringLiteral("12"));  // its exit check has not run
    const std::string path = user.folder() / "state.cfg";
    Save(path);
    EXPECT_NE(Contents(path).find("\r\n50000.000000\r\n"), std::string::npos);
}

}  // namespace
