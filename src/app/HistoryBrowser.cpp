/*
 * Runs the History window. Refresh builds a filter from the serial box and the date, queries the
 * store reached through the recorder into shown_, and refills the table with its signals blocked.
 * ShowSelected then fills the facts, the side-by-side details and the list of edits from the
 * selected row. SaveTagAndNote writes an annotation and refreshes. Table rows find their records
 * in shown_ through the uid stored on each time cell, since sorting reorders the rows. shownUid_
 * ties the details and the tag and note boxes to one operation across refreshes.
 */
#include "app/HistoryBrowser.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableWidget>
#include <algorithm>

#include "app/HistoryDetails.h"
#include "app/QtText.h"
#include "app/WindowRecorder.h"
#include "history/HistoryStore.h"
#include "history/RecordJson.h"
#include "lang/Lang.h"
#include "lang/Texts.h"

namespace {

QString T(std::u16string_view english) { return Q(lang::Translate(english)); }
QString Utf8(const std::string& text) { return QString::fromStdString(text); }

constexpr int UidRole = Qt::UserRole;

}  // namespace

void HistoryBrowser::Refresh() {
    history::Filter filter;
    bool ok = false;
    // Text that is not a non-negative integer, or is above 65535 (for example "70000"), sets no
    // serial filter, so every serial is listed.
    const uint serial = serialFilter->text().trimmed().toUInt(&ok);
    if (ok && serial <= 0xFFFF) filter.serial = static_cast<uint16_t>(serial);
    // The chosen date goes to history::ParseTime as ISO text ("yyyy-MM-dd").
    if (sinceEnabled->isChecked())
        filter.sinceUtcMs = history::ParseTime(sinceDate->date().toString(Qt::ISODate).toStdString());
    filter.limit = 1000;
    shown_.clear();
    std::string error;
    // When Store returns null, the query is skipped and shown_ stays empty. Any store or query
    // error replaces the recorder's own problem text, and the label hides when there is none.
    history::HistoryStore* store = history_.recorder().Store(error);
    if (store != nullptr) error = store->Query(filter, shown_);
    std::string problem = history_.problem();
    if (!error.empty()) problem = error;
    problemLabel->setText(Utf8(problem));
    problemLabel->setVisible(!problem.empty());

    {
        // The list is rebuilt in silence; the details follow once, below, whatever the selection did.
        const QSignalBlocker quiet(records);
        // Sorting is off while filling, so row i holds shown_[i]. Turning it back on re-sorts the
        // rows by the header's current column.
        records->setSortingEnabled(false);
        records->clearSelection();
        records->setRowCount(static_cast<int>(shown_.size()));
        for (size_t i = 0; i < shown_.size(); ++i) {
            const history::Record& r = shown_[i];
            const QString cells[] = {Utf8(history::ShortTime(r.timeUtcMs, r.utcOffsetMinutes)), QString(), Utf8(r.tag),
                                     historyview::OperationText(r.operation), historyview::ResultText(r),
                                     historyview::UserAtHost(r.user, r.host), Utf8(r.note)};
            for (int c = 0; c < Columns; ++c) {
                auto* item = new QTableWidgetItem(cells[c]);
                if (c == SerialColumn) {
                    // A record without a serial shows the translated "Unknown" text instead of a
                    // number.
                    if (r.serial) item->setData(Qt::DisplayRole, int(*r.serial));  // sorts as a number
                    else item->setText(T(text::Unknown));
                }
                // The uid on the time cell is how Selected and the reselection below find a row's
                // record once sorting has moved it away from its index in shown_.
                if (c == TimeColumn) item->setData(UidRole, Utf8(r.uid));
                records->setItem(static_cast<int>(i), c, item);
            }
        }
        records->setSortingEnabled(true);
        // After sorting, finds the row of the operation shown before and the row of the first
        // record the query returned. The second is the fallback when the first is gone; with no
        // rows, nothing is selected.
        int keep = -1, newest = -1;
        for (int row = 0; row < records->rowCount(); ++row) {
            const QString uid = records->item(row, TimeColumn)->data(UidRole).toString();
            if (uid == Utf8(shownUid_)) keep = row;
            if (uid == Utf8(shown_.empty() ? std::string() : shown_.front().uid)) newest = row;
        }
        if (keep < 0) keep = newest;
        if (keep >= 0) records->selectRow(keep);
    }
    if (!shown_.empty()) records->resizeColumnsToContents();
    listPlace->setCurrentWidget(shown_.empty() ? static_cast<QWidget*>(noneLabel) : records);
    // The blocker swallowed itemSelectionChanged, so the details are refreshed here exactly once,
    // even when the selection ended up unchanged.
    ShowSelected();
}

// Reads the uid from the time cell of the selected row and searches shown_ for it. The pointer is
// valid only until the next Refresh clears shown_.
const history::Record* HistoryBrowser::Selected() const {
    const QList<QTableWidgetItem*> chosen = records->selectedItems();
    if (chosen.isEmpty()) return nullptr;
    const QTableWidgetItem* first = records->item(chosen.front()->row(), TimeColumn);
    const std::string uid = first != nullptr ? first->data(UidRole).toString().toStdString() : std::string();
    for (const history::Record& r : shown_)
        if (r.uid == uid) return &r;
    return nullptr;
}

void HistoryBrowser::ClearDetails() {
    for (QLabel* fact : {factTime, factSerial, factResult, factUser, factProgram, factFile}) fact->clear();
    fileHash->clear();
    recordHash->clear();
    details->setRowCount(0);
    edits->clear();
}

void HistoryBrowser::ShowSelected() {
    // Clearing first means a field the new record lacks shows nothing rather than the previous
    // operation's value.
    ClearDetails();
    const history::Record* selected = Selected();
    tagBox->setEnabled(selected != nullptr);
    noteBox->setEnabled(selected != nullptr);
    saveButton->setEnabled(selected != nullptr);
    if (selected == nullptr) {
        shownUid_.clear();
        tagBox->clear();
        noteBox->clear();
        return;
    }
    const history::Record& r = *selected;
    // Texts typed and not yet saved stay while the same operation stays selected.
    const bool typing = r.uid == shownUid_ && (tagBox->isModified() || noteBox->isModified());
    // Selecting another operation overwrites the boxes, and setText resets their modified flags,
    // so unsaved texts are dropped.
    shownUid_ = r.uid;
    if (!typing) {
        tagBox->setText(Utf8(r.tag));
        noteBox->setText(Utf8(r.note));
    }
    factTime->setText(historyview::TimeWithOffset(r.timeUtcMs, r.utcOffsetMinutes));
    factSerial->setText(r.serial ? QString::number(*r.serial) : T(text::Unknown));
    factResult->setText(historyview::OperationText(r.operation) + QStringLiteral(": ") +
                        historyview::ResultText(r, true));
    factUser->setText(historyview::UserAtHost(r.user, r.host));
    factProgram->setText(Utf8(r.program + " " + r.version));
    factFile->setText(Utf8(r.fileName));
    fileHash->setText(Utf8(r.fileSha256));
    // Shows the hash of the latest record when lastHash is set, otherwise the record's own hash.
    recordHash->setText(Utf8(r.lastHash.empty() ? r.hash : r.lastHash));
    // The cursor goes back to the start so a long hash shows its beginning.
    fileHash->setCursorPosition(0);
    recordHash->setCursorPosition(0);

    // displayUnit_ is asked on each display, so the details follow the unit in force at that
    // moment.
    const historyview::Details shown = historyview::DetailsOf(r, displayUnit_());
    // The third column heads "To write" or "As left", whichever the details say they hold.
    details->setHorizontalHeaderLabels(
        {T(text::Field), T(text::AsFound), T(shown.leftIsToWrite ? text::ToWrite : text::AsLeft)});
    details->setRowCount(static_cast<int>(shown.rows.size()));
    for (size_t i = 0; i < shown.rows.size(); ++i) {
        const historyview::DetailRow& row = shown.rows[i];
        const QString cells[] = {row.field, row.found, row.left};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (row.changed) {  // the changed fields stand out
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
                item->setBackground(QColor(255, 236, 160));
            }
            details->setItem(static_cast<int>(i), c, item);
        }
    }
    edits->addItems(historyview::AnnotationLines(r));
}

// Does nothing when no operation is shown or the current list no longer holds it.
void HistoryBrowser::SaveTagAndNote() {
    // The operation the details show, by its uid: the list may have changed under it.
    const auto target = std::find_if(shown_.begin(), shown_.end(),
                                     [this](const history::Record& r) { return r.uid == shownUid_; });
    if (shownUid_.empty() || target == shown_.end()) return;
    // An annotation record, with the texts it replaces: the record itself is never rewritten.
    const std::string error = history_.Annotate(*target, tagBox->text().toStdString(), noteBox->text().toStdString());
    // The modified flags are cleared only on success. After a failure they stay set, so the
    // Refresh below keeps the typed texts for the same operation.
    if (error.empty()) {
        tagBox->setModified(false);
        noteBox->setModified(false);
    }
    // Refresh rewrites problemLabel from the store, so the annotation error is written after it to
    // stay visible.
    Refresh();
    if (!error.empty()) {
        problemLabel->setText(Utf8(error));
        problemLabel->show();
    }
}
