// Saving and loading configuration files.
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>

#include "app/MainF.h"
#include "app/QtText.h"
#include "files/ConfigFile.h"
#include "lang/Texts.h"
#include "platform/AtomicFile.h"

namespace {

// Turns the Qt path into the byte form the file system expects, using QFile::encodeName, so the
// std::string given to the file functions names the same file the dialog returned.
std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Both dialogs open next time in the folder of the file just chosen.
void RememberFolder(const QString& path, FileDialogSettings& open, FileDialogSettings& save) {
    // Both dialogs take the folder of the chosen file, without its name, so loading after a save
    // (or a save after a load) starts where the operator last worked.
    open.folder = save.folder = QFileInfo(path).absolutePath();
}

}  // namespace

void TMainF::CmSave() {
    // A cancelled dialog gives no value; nothing is written and the remembered folder is left
    // unchanged.
    const std::optional<QString> path = dialogs_->AskSaveFile(this, SaveDialog1);
    if (!path) return;
    RememberFolder(*path, OpenDialog1, SaveDialog1);
    files::ConfigFileContent content;
    content.pressureType = checkPressure->isChecked();
    // The specific gravity is saved as the box's text, not as the parsed density, so it is stored
    // exactly as typed.
    content.specificGravityText = U16(Ro->text());
    for (size_t i = 0; i < device::OutputCount; ++i) {
        // Thresholds come from the Pa fields, not from the rounded box texts, so the display unit
        // does not change what is stored.
        content.higher[i] = outputHigher[i];
        content.lower[i] = outputLower[i];
        // A combo with nothing selected saves -1 here.
        content.mode[i] = comboBoxConfiguration[i]->currentIndex();
    }
    // Written whole or not at all: a failed save leaves the earlier file as it was.
    if (!platform::WriteFileAtomically(LocalPath(*path), files::FormatConfigFile(content)))
        Say(text::CannotOpenFile, text::Error);
}

void TMainF::CmLoad() {
    const std::optional<QString> path = dialogs_->AskOpenFile(this, OpenDialog1);
    if (!path) return;
    RememberFolder(*path, OpenDialog1, SaveDialog1);
    const std::optional<std::string> bytes = files::ReadConfigFileBeginning(LocalPath(*path));
    // A file that cannot be read changes nothing in the window.
    if (!bytes) {
        Say(text::CannotOpenFile, text::Error);
        return;
    }
    const files::ConfigFileReading reading = files::ReadConfigFile(*bytes);
    const files::ConfigFileContent& c = reading.content;
    // Lines taken before a failure keep their effect.
    if (reading.Took(2)) configPressureMode = c.pressureType;
    if (reading.Took(3)) Ro->setText(Q(c.specificGravityText));
    for (size_t i = 0; i < device::OutputCount; ++i) {
        if (reading.Took(files::ConfigFileReading::HigherLine(i))) outputHigher[i] = c.higher[i];
        if (reading.Took(files::ConfigFileReading::LowerLine(i))) outputLower[i] = c.lower[i];
        if (reading.Took(files::ConfigFileReading::ModeLine(i))) {
            QComboBox* combo = comboBoxConfiguration[i];
            // An index outside the combo's items clears the selection; for example, mode 7 with
            // five items gives -1.
            combo->setCurrentIndex(c.mode[i] >= 0 && c.mode[i] < combo->count() ? c.mode[i] : -1);
        }
    }
    // On an incomplete file the values already applied stay, but the measurement type is not
    // switched.
    if (!reading.complete) {
        Say(text::CannotOpenFile, text::Error);
        return;
    }
    // Calls the click handler of the stored measurement type, as if the operator had chosen it.
    if (configPressureMode) checkPressureClick();
    else checkHeightLiquidColumnClick();
}
