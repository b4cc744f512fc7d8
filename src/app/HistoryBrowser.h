// The History window (View > History...): the operations of the local history, filtered by serial
// number and date; the selected one's facts, its configuration as found and as left side by side
// with the changed fields marked, and the edits of its tag and note; its tag and note editable
// (an edit is kept as a record of its own). What the details show is always the selected
// operation, whatever refreshed the list. Not modal.
#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "history/Record.h"
#include "history/Report.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class WindowRecorder;

class HistoryBrowser : public QWidget {
public:
    // displayUnit: the unit the operator reads pressures in now.
    HistoryBrowser(WindowRecorder& history, std::function<history::ReportUnit()> displayUnit,
                   QWidget* parent = nullptr);

    // The texts in the language in force.
    void ApplyTexts();
    // Reads the records again with the filter as set; the operation selected stays selected
    // while the list holds it, else the newest is.
    void Refresh();

    QLabel* captionSerial = nullptr;
    QLineEdit* serialFilter = nullptr;
    QCheckBox* sinceEnabled = nullptr;
    QDateEdit* sinceDate = nullptr;
    QPushButton* refreshButton = nullptr;
    QStackedWidget* listPlace = nullptr;  // the list, or instead of an empty one noneLabel
    QTableWidget* records = nullptr;      // time, serial number, tag, operation, result, user, note
    QLabel* noneLabel = nullptr;
    // The selected operation's facts.
    QLabel* factTime = nullptr;
    QLabel* factSerial = nullptr;
    QLabel* factResult = nullptr;
    QLabel* factUser = nullptr;
    QLabel* factProgram = nullptr;
    QLabel* factFile = nullptr;
    QLineEdit* fileHash = nullptr;    // the file's SHA-256, whole and selectable
    QLineEdit* recordHash = nullptr;  // the hash of the operation's last record, whole and selectable
    QTableWidget* details = nullptr;  // Field | As found | As left (or To write)
    QListWidget* edits = nullptr;     // the edits of tag and note, newest first
    QLabel* captionTag = nullptr;
    QLineEdit* tagBox = nullptr;
    QLabel* captionNote = nullptr;
    QLineEdit* noteBox = nullptr;
    QPushButton* saveButton = nullptr;
    QLabel* problemLabel = nullptr;

private:
    enum Column { TimeColumn, SerialColumn, TagColumn, OperationColumn, ResultColumn, UserColumn, NoteColumn, Columns };

    QWidget* MakeFacts();
    QLabel* Caption(std::u16string_view english);
    // The operation of the selected line; nothing when none is selected.
    const history::Record* Selected() const;
    void ShowSelected();
    void ClearDetails();
    void SaveTagAndNote();

    WindowRecorder& history_;
    std::function<history::ReportUnit()> displayUnit_;
    std::vector<history::Record> shown_;
    std::vector<std::pair<QLabel*, std::u16string_view>> captions_;  // the captions of the facts
    std::string shownUid_;  // the operation the details and the boxes show
};
