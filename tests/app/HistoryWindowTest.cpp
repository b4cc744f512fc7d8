// The History window never shows one operation's details beside another's line: the details and
// the tag and note boxes follow the selected line whatever refreshed the list, an edit is kept on
// the operation they show and never erases, and what it shows sits in the column it names.
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "app/HistoryBrowser.h"
#include "app/WindowRecorder.h"
#include "support/WindowHistoryFixture.h"

namespace {

using namespace testsupport;

class HistoryWindow : public WindowHistoryFixture {
protected:
    // Opens the window through its menu entry and returns the browser that the main window keeps.
    HistoryBrowser& Open() {
        window().menuHistoryClick();
        return *window().historyBrowser;
    }
    // The column of the list headed so.
    static int Column(const HistoryBrowser& w, const QString& heading) {
        for (int c = 0; c < w.records->columnCount(); ++c)
            if (w.records->horizontalHeaderItem(c)->text() == heading) return c;
        ADD_FAILURE() << "no column " << heading.toStdString();
        return 0;
    }
    // Tag and note of the latest operation of serial.
    void Annotate(uint16_t serial, const std::string& tag, const std::string& note) {
        // Takes the first record with the serial. The list is newest first, so that record is the
        // latest operation.
        for (const history::Record& r : Records())
            if (r.serial == serial) {
                // ASSERT only returns from this helper, not from the test that calls it.
                ASSERT_EQ(window().windowRecorder->Annotate(r, tag, note), "");
                return;
            }
        FAIL() << "no operation of " << serial;
    }
    // Two transmitters read: 12345 at start-up and last, 2 between; each operation with a note of its own.
    void ReadTwoTransmitters() {
        // The start-up operation is annotated before the later reads. Afterwards all three
        // operations carry different notes, so a note names exactly one operation.
        Annotate(Serial, "PT-0", "start-up");
        Attach(2, 1000);
        window().CmVycist();
        Attach(Serial, 2000);
        window().CmVycist();
        Annotate(Serial, "PT-A", "note A");
        Annotate(2, "PT-B", "note B");
    }
    // The details, the facts and the boxes are those of the operation on the selected line,
    // which its note names.
    void ExpectDetailsOfTheSelectedLine(const HistoryBrowser& w) {
        const QList<QTableWidgetItem*> selected = w.records->selectedItems();
        ASSERT_FALSE(selected.isEmpty());
        // Only the first selected cell's row is used; all the cells of one row point to that row.
        const int row = selected.front()->row();
        const QString note = w.records->item(row, Column(w, QStringLiteral("Note")))->text();
        EXPECT_EQ(w.noteBox->text(), note);
        EXPECT_EQ(w.tagBox->text(), w.records->item(row, Column(w, QStringLiteral("Tag")))->text());
        EXPECT_EQ(w.factSerial->text(), w.records->item(row, Column(w, QStringLiteral("Serial number")))->text());
        int named = 0;
        // The hash is taken from the one record whose note matches the line, and not from the
        // line's position in the list.
        for (const history::Record& r : Records())
            if (QString::fromStdString(r.note) == note) {
                ++named;
                EXPECT_EQ(w.recordHash->text().toStdString(), r.lastHash);
            }
        EXPECT_EQ(named, 1) << "the line's note names one operation";
    }
};

TEST_F(HistoryWindow, DetailsFollowTheSelectedLineAfterFilteringAndSorting) {
    ReadTwoTransmitters();
    HistoryBrowser& w = Open();
    ASSERT_EQ(w.records->rowCount(), 3);
    ExpectDetailsOfTheSelectedLine(w);

    w.serialFilter->setText(QStringLiteral("2"));
    // The filter is applied on Return.
    QTest::keyClick(w.serialFilter, Qt::Key_Return);
    ASSERT_EQ(w.records->rowCount(), 1);
    EXPECT_EQ(w.noteBox->text(), QStringLiteral("note B"));
    ExpectDetailsOfTheSelectedLine(w);

    w.serialFilter->clear();
    QTest::keyClick(w.serialFilter, Qt::Key_Return);
    // Sorting moves the rows, yet the same operation must stay selected and shown.
    w.records->sortByColumn(Column(w, QStringLiteral("Serial number")), Qt::AscendingOrder);
    EXPECT_EQ(w.noteBox->text(), QStringLiteral("note B")) << "the selected operation stays selected";
    ExpectDetailsOfTheSelectedLine(w);
}

TEST_F(HistoryWindow, ARecordArrivingWhileTheWindowIsOpenLeavesSelectionAndDetailsMatched) {
    Annotate(Serial, "PT-1", "start-up");
    HistoryBrowser& w = Open();
    ASSERT_EQ(w.records->rowCount(), 1);
    // The new record makes the list reload. The selection must still be on the start-up operation,
    // not on whatever now sits in its row.
    window().CmVycist();  // the window is told, and reads the records again
    ASSERT_EQ(w.records->rowCount(), 2);
    EXPECT_EQ(w.noteBox->text(), QStringLiteral("start-up"));
    ExpectDetailsOfTheSelectedLine(w);
}

TEST_F(HistoryWindow, SavingAfterFilteringAnnotatesTheShownOperationAndErasesNothing) {
    ReadTwoTransmitters();
    HistoryBrowser& w = Open();
    w.serialFilter->setText(QStringLiteral("2"));
    QTest::keyClick(w.serialFilter, Qt::Key_Return);
    w.tagBox->setText(QStringLiteral("PT-B2"));  // the note left as it is
    w.saveButton->click();

    // The newest raw record is the edit itself. It points to operation 2 by uid and holds the tag
    // and note from before and after; the note is the same on both sides.
    const history::Record edit = RawRecords().at(0);
    std::string target;
    for (const history::Record& r : Records())
        if (r.serial == 2) target = r.uid;
    EXPECT_EQ(edit.phase, history::Phase::Annotation);
    EXPECT_EQ(edit.refersTo, target);
    EXPECT_EQ(edit.oldTag, "PT-B");
    EXPECT_EQ(edit.tag, "PT-B2");
    EXPECT_EQ(edit.oldNote, "note B");
    EXPECT_EQ(edit.note, "note B");
    std::vector<std::string> notes;
    for (const history::Record& r : Records()) notes.push_back(r.note);
    // Records() still lists three notes, so the edit added no line and erased no note.
    EXPECT_EQ(notes, (std::vector<std::string>{"note A", "note B", "start-up"}));
    // Listed with the operation, newest first: who, and old and new.
    ASSERT_EQ(w.edits->count(), 2);
    const QString newest = w.edits->item(0)->text();
    for (const QString& part : {QStringLiteral("\u201CPT-B\u201D \u2192 \u201CPT-B2\u201D"),
                                QStringLiteral("\u201Cnote B\u201D \u2192 \u201Cnote B\u201D"),
                                QString::fromStdString(edit.user + "@" + edit.host)})
        EXPECT_TRUE(newest.contains(part)) << newest.toStdString() << " lacks " << part.toStdString();

    // Sorted otherwise, the line of 2 is no longer where the history lists it: still 2's.
    w.serialFilter->clear();
    QTest::keyClick(w.serialFilter, Qt::Key_Return);
    // After the filter is cleared and the list is re-sorted, the row order differs from the
    // history's. The next save must still point to operation 2's uid.
    w.records->sortByColumn(Column(w, QStringLiteral("Serial number")), Qt::AscendingOrder);
    w.noteBox->setText(QStringLiteral("note B2"));
    w.saveButton->click();
    EXPECT_EQ(RawRecords().at(0).refersTo, target);
    EXPECT_EQ(RawRecords().at(0).oldNote, "note B");
}

TEST_F(HistoryWindow, EachTextSitsInTheColumnItNamesAndHashesShowWhole) {
    history::Record write;
    write.operation = history::Operation::Write;
    write.serial = Serial;
    write.asFound = Records().at(0).asFound;
    write.asLeft = write.asFound;
    write.asLeft->outputs[0].lower = 45000;
    write.fileName = "tank 7.kd4";
    // A 64-character hash, long enough to show whether the box cuts it off.
    write.fileSha256 = std::string(32, 'a') + std::string(32, 'f');
    ASSERT_EQ(window().windowRecorder->recorder().Add(write).local, "");
    HistoryBrowser& w = Open();

    QStringList headings;
    for (int c = 0; c < w.records->columnCount(); ++c) headings << w.records->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headings, QStringList({"Time", "Serial number", "Tag", "Operation", "Result", "User", "Note"}));
    ASSERT_EQ(w.details->columnCount(), 3);
    EXPECT_EQ(w.details->horizontalHeaderItem(2)->text(), QStringLiteral("As left"));

    const history::Record shown = Records().at(0);
    EXPECT_EQ(w.factUser->text(), QString::fromStdString(shown.user + "@" + shown.host));
    EXPECT_EQ(w.factProgram->text(), QString::fromStdString(shown.program + " " + shown.version));
    EXPECT_EQ(w.factFile->text(), QStringLiteral("tank 7.kd4"));
    EXPECT_TRUE(w.factTime->text().contains(QStringLiteral(" UTC"))) << w.factTime->text().toStdString();
    for (QLineEdit* box : {w.fileHash, w.recordHash}) {
        EXPECT_TRUE(box->isReadOnly());
        // The text's drawn width must fit the box's contents, so the whole hash is visible without
        // scrolling.
        EXPECT_LE(box->fontMetrics().horizontalAdvance(box->text()), box->contentsRect().width()) << "cut off";
    }
    EXPECT_EQ(w.fileHash->text().toStdString(), write.fileSha256);
    EXPECT_EQ(w.recordHash->text().toStdString(), shown.lastHash);

    bool changedLower = false;
    for (int row = 0; row < w.details->rowCount(); ++row) {
        const QString field = w.details->item(row, 0)->text();
        // User, host and version appear among the facts, not among the detail rows.
        EXPECT_FALSE(field.contains(u'@') || field.contains(QString::fromStdString(shown.version)))
            << field.toStdString();
        // 45000 Pa is shown in the display unit with the Pa value beside it. Only the changed row
        // must be bold.
        if (w.details->item(row, 2)->text() == QStringLiteral("45.000 kPa (45000 Pa)"))
            changedLower = w.details->item(row, 2)->font().bold();
    }
    EXPECT_TRUE(changedLower) << "the changed pressure, in the display unit beside Pa, marked";
}

TEST_F(HistoryWindow, AnEmptyResultSaysNoRecordsMatch) {
    struct Case {
        int32_t language;
        const char16_t* none;
    };
    // Runs once for each shipped language index, 0 to 2, each with its own "none" text.
    for (const Case c : {Case{0, u"No records match"}, Case{1, u"Žádné záznamy neodpovídají"},
                         Case{2, u"Keine passenden Einträge"}}) {
        UseShippedLanguage(c.language);
        window().ApplyWindowTexts();
        HistoryBrowser& w = Open();
        w.serialFilter->setText(QStringLiteral("999"));
        QTest::keyClick(w.serialFilter, Qt::Key_Return);
        EXPECT_EQ(w.records->rowCount(), 0);
        // With nothing to list, the label takes the table's place. The details, the boxes and the
        // save button all empty out or turn off.
        EXPECT_TRUE(w.noneLabel->isVisible());
        EXPECT_FALSE(w.records->isVisible());
        EXPECT_EQ(w.noneLabel->text(), QString::fromUtf16(c.none));
        EXPECT_EQ(w.details->rowCount(), 0);
        EXPECT_TRUE(w.noteBox->text().isEmpty() && w.recordHash->text().isEmpty());
        EXPECT_FALSE(w.saveButton->isEnabled());
        // Cleared so the next language pass does not start with this filter in place.
        w.serialFilter->clear();
    }
}

TEST_F(HistoryWindow, AnInterruptedOperationShowsWhatItWasToWrite) {
    device::DeviceConfiguration toWrite = *Records().at(0).asFound;
    toWrite.outputs[0].lower = 45000;
    window().windowRecorder->Named(Serial);
    // WriteStarting with no end recorded makes the operation's outcome unknown.
    window().windowRecorder->WriteStarting(toWrite);  // and never an end
    HistoryBrowser& w = Open();
    const QString unknown = QStringLiteral("Interrupted \u2014 outcome unknown");
    EXPECT_EQ(w.records->item(0, Column(w, QStringLiteral("Result")))->text(), unknown);
    EXPECT_TRUE(w.factResult->text().contains(unknown)) << w.factResult->text().toStdString();
    // For an unfinished write the third column shows what was to be written, rather than what was
    // left.
    EXPECT_EQ(w.details->horizontalHeaderItem(2)->text(), QStringLiteral("To write"));
    int toBeWritten = 0;
    for (int row = 0; row < w.details->rowCount(); ++row)
        if (w.details->item(row, 2)->text() == QStringLiteral("45.000 kPa (45000 Pa)")) ++toBeWritten;
    EXPECT_EQ(toBeWritten, 1);
}

}  // namespace
