// The window's commissioning records: what read, write and zero keep, each naming its
// transmitter by the serial number read ahead of the conversation; the started record kept
// before the first changing frame; the indicator when the history cannot be written; and the
// History window.
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>
#include <fstream>

#include "app/HistoryBrowser.h"
#include "app/ReportDialog.h"
#include <QTextBrowser>
#include "app/WindowRecorder.h"
#include "ctl/ToolRunner.h"
#include "support/WindowHistoryFixture.h"

namespace {

using namespace testsupport;

using WindowHistory = WindowHistoryFixture;

TEST_F(WindowHistory, ReadWriteAndZeroAreKeptWithTheSerialNumberReadAheadOfEachConversation) {
    std::vector<history::Record> records = Records();
    ASSERT_EQ(records.size(), 1u);  // the start-up read
    EXPECT_EQ(records[0].operation, history::Operation::Read);
    EXPECT_EQ(records[0].program, "kd4410");
    EXPECT_EQ(records[0].serial, std::optional<uint16_t>(Serial));  // no Device Info needed
    ASSERT_TRUE(records[0].asFound);
    const float foundLower = records[0].asFound->outputs[0].lower;

    PrepareWrite();
    window().CmKonfigurace();
    // The serial number, then the conversation as ever: command 2, two writes, command 1.
    EXPECT_EQ(Commands(), (std::vector<int>{7, 2, 8, 8, 1}));
    EXPECT_EQ(BoxTexts().back(), QStringLiteral("Configuration successfully written"));
    records = Records();
    ASSERT_EQ(records.size(), 2u);
    const history::Record& write = records[0];
    EXPECT_EQ(write.operation, history::Operation::Write);
    EXPECT_EQ(write.result, history::Result::Done);
    EXPECT_EQ(write.serial, std::optional<uint16_t>(Serial));
    ASSERT_TRUE(write.asFound && write.asLeft && write.asFoundTimeUtcMs);
    EXPECT_EQ(write.asFound->outputs[0].lower, foundLower);
    EXPECT_EQ(write.asLeft->outputs[0].lower, 25000.0f);
    EXPECT_EQ(write.asLeft->specificGravity, 998.0f);
    EXPECT_LE(*write.asFoundTimeUtcMs, write.timeUtcMs);

    SetEepromFloat(device::eeZeroOffset, 50);
    ReportValues({120, 100});
    dialogs().AnswerNext(BoxAnswer::Ok);
    dialogs().AnswerNext(BoxAnswer::Yes);
    window().CmKorekce();
    EXPECT_EQ(Commands(), (std::vector<int>{7, 2, 7, 5, 13, 5, 8, 1}));
    const history::Record zero = Records()[0];
    EXPECT_EQ(zero.operation, history::Operation::ZeroCorrection);
    EXPECT_EQ(zero.serial, std::optional<uint16_t>(Serial));
    EXPECT_EQ(zero.zeroOffsetBefore, 50.0f);
    EXPECT_EQ(zero.zeroOffsetAfter, -50.0f);
    EXPECT_EQ(zero.zeroError, 110.0f);
    EXPECT_FALSE(window().historyIndicator->isVisible());
}

TEST_F(WindowHistory, EachFailedStepIsKept) {
    struct Case {
        void (TMainF::*handler)();
        size_t answeredBeforeSilence;  // after the serial number
        history::Operation operation;
        const char* step;
    };
    const Case cases[] = {
        {&TMainF::CmVycist, 1, history::Operation::Read, "the read: the nominal range and specific gravity"},
        {&TMainF::CmVycist, 3, history::Operation::Read, "the read: output 1 lower value"},
        {&TMainF::CmKonfigurace, 1, history::Operation::Write, "the write: specific gravity and outputs 1-4 not verified"},
        {&TMainF::CmKonfigurace, 2, history::Operation::Write, "the write: specific gravity written, outputs 1-4 not verified"},
        {&TMainF::CmKorekce, 1, history::Operation::ZeroCorrection, "the measurement"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        silentAfter = answered + 1 + c.answeredBeforeSilence;
        dialogs().AnswerNext(BoxAnswer::Ok);
        (window().*c.handler)();
        silentAfter.reset();
        const history::Record r = Records()[0];
        EXPECT_EQ(r.operation, c.operation);
        EXPECT_EQ(r.result, history::Result::Failed);
        EXPECT_EQ(r.failedStep, c.step);
        EXPECT_EQ(r.serial, std::optional<uint16_t>(Serial));
    }
}

// The zero correction's first box comes after the serial number: nothing of ours between the
// box and the conversation. A serial number that does not come leaves the operation as ever,
// and its record names no transmitter rather than the one before.
TEST_F(WindowHistory, TheSerialNumberIsAskedForAheadOfTheConversationAndItsSilenceChangesNothing) {
    std::vector<int> sentBeforeTheFirstBox;
    dialogs().AnswerNext([&](const RecordedBox&) {
        sentBeforeTheFirstBox = Commands();
        return BoxAnswer::Ok;
    });
    window().CmKorekce();  // the question is answered No
    EXPECT_EQ(sentBeforeTheFirstBox, std::vector<int>{7});
    EXPECT_EQ(Commands(), (std::vector<int>{2, 7, 5, 13, 5, 1}));

    auto answering = usb.responder;
    usb.responder = [answering](const device::Frame& request) -> std::optional<device::Frame> {
        if (request[3] == 7 && device::LoadU32LE(&request[7]) == device::eeSerialNumber) return std::nullopt;
        return answering(request);
    };
    struct Case {
        void (TMainF::*handler)();
        const char* lastBox;
        history::Operation operation;
    };
    const Case cases[] = {
        {&TMainF::CmVycist, "Configuration successfully read", history::Operation::Read},
        {&TMainF::CmKonfigurace, "Configuration successfully written", history::Operation::Write},
        {&TMainF::CmKorekce, "Correction successfully implemented", history::Operation::ZeroCorrection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastBox);
        dialogs().boxes.clear();
        if (c.operation == history::Operation::ZeroCorrection) {
            dialogs().AnswerNext(BoxAnswer::Ok);
            dialogs().AnswerNext(BoxAnswer::Yes);
        }
        (window().*c.handler)();
        EXPECT_EQ(BoxTexts().back(), QString::fromLatin1(c.lastBox));
        const history::Record r = Records()[0];
        EXPECT_EQ(r.operation, c.operation);
        EXPECT_NE(r.result, history::Result::Failed);
        EXPECT_FALSE(r.serial);
        if (c.operation == history::Operation::Write) {
            EXPECT_FALSE(r.asFound) << "an unknown transmitter has no known configuration";
        }
    }
}

TEST_F(WindowHistory, ATransmitterSwappedBetweenOperationsIsNeverRecordedWithTheOthersAsFound) {
    const float lowerA = Records()[0].asFound->outputs[0].lower;  // A, read at start-up
    ASSERT_NE(lowerA, 25000.0f);                                   // what the write leaves in B
    Attach(2, lowerA + 1000);                                      // B instead
    PrepareWrite();
    window().CmKonfigurace();
    history::Record write = Records()[0];
    EXPECT_EQ(write.serial, std::optional<uint16_t>(2));
    EXPECT_FALSE(write.asFound) << "B was never read: its as found is unknown, not A's";

    window().CmVycist();  // B read
    Attach(Serial, lowerA);  // A again
    window().outputLower[0] = 26000;
    window().CmKonfigurace();
    write = Records()[0];
    EXPECT_EQ(write.serial, std::optional<uint16_t>(Serial));
    ASSERT_TRUE(write.asFound);
    EXPECT_EQ(write.asFound->outputs[0].lower, lowerA) << "A's as found is A's own read, not B's";
}

// Looked at from the transmitter, at the first frame that changes it: the history file already
// holds the started record, with what is found and what is about to be written.
TEST_F(WindowHistory, AChangeIsStartedInTheFileBeforeItsFirstChangingFrameAndEndedAfter) {
    struct Case {
        void (TMainF::*handler)();
        history::Operation operation;
    };
    const Case cases[] = {{&TMainF::CmKonfigurace, history::Operation::Write},
                          {&TMainF::CmKorekce, history::Operation::ZeroCorrection}};
    for (const Case& c : cases) {
        SCOPED_TRACE(history::OperationName(c.operation));
        SetEepromFloat(device::eeZeroOffset, 50);
        ReportValues({120, 100});
        PrepareWrite();
        std::optional<history::Record> atFirstChange;
        auto answering = usb.responder;
        usb.responder = [&, answering](const device::Frame& request) {
            if (request[3] == 8 && !atFirstChange) atFirstChange = RawRecords().at(0);
            return answering(request);
        };
        if (c.operation == history::Operation::ZeroCorrection) {
            dialogs().AnswerNext(BoxAnswer::Ok);
            dialogs().AnswerNext(BoxAnswer::Yes);
        }
        (window().*c.handler)();

        ASSERT_TRUE(atFirstChange);
        const history::Record& started = *atFirstChange;
        EXPECT_EQ(started.phase, history::Phase::Started);
        EXPECT_EQ(started.operation, c.operation);
        EXPECT_EQ(started.serial, std::optional<uint16_t>(Serial));
        if (c.operation == history::Operation::Write) {
            ASSERT_TRUE(started.toWrite && started.asFound);
            EXPECT_EQ(started.toWrite->outputs[0].lower, 25000.0f);
            EXPECT_EQ(started.toWrite->specificGravity, 998.0f);
        } else {
            EXPECT_EQ(started.zeroOffsetBefore, 50.0f);
            EXPECT_EQ(started.zeroOffsetToWrite, -50.0f);
            EXPECT_EQ(started.zeroError, 110.0f);
        }
        const history::Record ended = RawRecords().at(0);
        EXPECT_EQ(ended.phase, history::Phase::Ended);
        EXPECT_EQ(ended.refersTo, started.uid);
        EXPECT_EQ(ended.result, history::Result::Done);
        EXPECT_EQ(ended.serial, std::optional<uint16_t>(Serial));
        usb.responder = answering;
    }
}

// A start that could not be kept before the change (the history's folder could not be made) is
// kept with its end once the history can be written again, each with its own time.
TEST_F(WindowHistory, AStartNotKeptBeforeTheChangeIsKeptWithItsEnd) {
    DestroyWindow();
    const std::filesystem::path folder = std::filesystem::path(history::HistoryStore::DefaultPath()).parent_path();
    std::filesystem::remove_all(folder);
    std::ofstream(folder, std::ios::binary) << "in the way";
    MakeWindow();
    BindWindow();
    window().isPressure = true;
    StartUp();
    PrepareWrite();
    bool unblocked = false;
    auto answering = usb.responder;
    usb.responder = [&, answering](const device::Frame& request) {
        if (request[3] == 8 && !unblocked) {
            EXPECT_FALSE(window().historyIndicator->isHidden()) << "the start was kept after all";
            unblocked = std::filesystem::remove(folder);
        }
        return answering(request);
    };
    window().CmKonfigurace();
    ASSERT_TRUE(unblocked);
    EXPECT_TRUE(window().historyIndicator->isHidden()) << window().historyIndicator->toolTip().toStdString();
    const std::vector<history::Record> raw = RawRecords();
    ASSERT_EQ(raw.size(), 2u);
    EXPECT_EQ(raw[1].phase, history::Phase::Started);
    EXPECT_EQ(raw[0].phase, history::Phase::Ended);
    EXPECT_EQ(raw[0].refersTo, raw[1].uid);
    EXPECT_LE(raw[1].timeUtcMs, raw[0].timeUtcMs);
    const history::Record write = Records().at(0);
    EXPECT_EQ(write.result, history::Result::Done);
    ASSERT_TRUE(write.toWrite && write.asLeft);
    EXPECT_EQ(write.toWrite->outputs[0].lower, 25000.0f);
}

TEST_F(WindowHistory, AHistoryThatCannotBeWrittenShowsTheIndicatorAndChangesNothingElse) {
    Records();
    DestroyWindow();  // Windows deletes no file another holds open
    const std::string path = history::HistoryStore::DefaultPath();
    std::filesystem::remove(path + "-wal");
    std::filesystem::remove(path + "-shm");
    const std::string damaged(5000, '\x42');
    // A fresh window finds the damaged file.
    std::filesystem::remove(path);
    std::ofstream(path, std::ios::binary) << damaged;
    MakeWindow();
    BindWindow();
    window().isPressure = true;
    StartUp();
    dialogs().boxes.clear();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window().historyIndicator->isHidden());
    EXPECT_EQ(window().historyIndicator->text(), QStringLiteral("History not kept"));
    EXPECT_NE(window().historyIndicator->toolTip().indexOf(QStringLiteral("left as it is")), -1);
    EXPECT_EQ(window().StatusText(), QString());

    PrepareWrite();
    window().CmKonfigurace();
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs().boxes.size(), 1u);
    EXPECT_EQ(dialogs().boxes[0].text, QStringLiteral("Configuration successfully written"));
    EXPECT_EQ(Slurp(path), damaged);
}

TEST_F(WindowHistory, TheHistoryWindowMarksChangesAndEditsTagAndNoteInCzech) {
    UseShippedLanguage(1);
    window().ApplyWindowTexts();
    PrepareWrite();
    window().CmKonfigurace();
    Records();
    window().menuHistoryClick();
    HistoryBrowser& w = *window().historyBrowser;
    EXPECT_FALSE(w.isModal());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Historie"));
    EXPECT_EQ(window().menuHistory->text(), QStringLiteral("Historie..."));
    ASSERT_EQ(w.records->rowCount(), 2);
    EXPECT_EQ(w.details->horizontalHeaderItem(1)->text(), QStringLiteral("Nalezeno"));
    // The changed fields, and only they, are bold.
    int bold = 0;
    QString changedField;
    for (int row = 0; row < w.details->rowCount(); ++row)
        if (w.details->item(row, 0)->font().bold()) {
            ++bold;
            changedField = w.details->item(row, 0)->text();
        }
    EXPECT_GE(bold, 1);
    EXPECT_NE(changedField, QString());

    const std::vector<history::Record> before = RawRecords();
    w.tagBox->setText(QStringLiteral("PT-101"));
    w.noteBox->setText(QStringLiteral("po opravě"));
    w.saveButton->click();
    const history::Record latest = Records()[0];
    EXPECT_EQ(latest.tag, "PT-101");
    EXPECT_EQ(latest.note, "po opravě");
    EXPECT_EQ(w.records->item(0, 2)->text(), QStringLiteral("PT-101"));  // the tag column
    // The edit is a record of its own; the records edited stay as they were kept.
    const std::vector<history::Record> after = RawRecords();
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after[0].phase, history::Phase::Annotation);
    EXPECT_EQ(after[0].tag, "PT-101");
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i + 1].hash, before[i].hash);

    w.serialFilter->setText(QStringLiteral("999"));
    w.refreshButton->click();
    EXPECT_EQ(w.records->rowCount(), 0);
}

}  // namespace

namespace {

using namespace testsupport;

class WindowReport : public WindowHistory {};

TEST_F(WindowReport, FileCommissioningReportPreviewsAndSavesTheAttachedTransmittersReport) {
    window().CmDeviceInfo();
    PrepareWrite();
    window().CmKonfigurace();
    Records();
    dialogs().boxes.clear();
    TakeExchanges();
    window().menuReportClick();
    EXPECT_TRUE(TakeExchanges().empty());
    ASSERT_NE(window().reportDialog, nullptr);
    auto* dialog = static_cast<TReportDialog*>(window().reportDialog);
    EXPECT_FALSE(dialog->isModal());
    const QString preview = dialog->preview->toPlainText();
    EXPECT_NE(preview.indexOf(QStringLiteral("12345")), -1);
    EXPECT_NE(preview.indexOf(QStringLiteral("25.000 kPa")), -1) << preview.toStdString();
    const std::string pdf = user.folder() / "report.pdf";
    EXPECT_EQ(dialog->SaveTo(pdf), "");
    EXPECT_EQ(Slurp(pdf).substr(0, 5), "%PDF-");
    EXPECT_NE(dialog->SaveTo(user.folder() / "missing/report.pdf"), "");
    EXPECT_TRUE(dialogs().boxes.empty());
}

TEST_F(WindowReport, ANotYetKnownSerialNumberIsAskedForOnce) {
    DestroyWindow();  // a history without records, and a window connected that read nothing yet
    for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(history::HistoryStore::DefaultPath() + end);
    MakeWindow();
    BindWindow();
    ASSERT_TRUE(window().ConnectDevice());
    TakeExchanges();
    window().menuReportClick();  // records without a serial number make no report
    EXPECT_EQ(TakeExchanges().size(), 1u);  // the serial number, as Device Info reads it
    ASSERT_EQ(dialogs().boxes.size(), 1u);
    EXPECT_EQ(window().windowRecorder->serial(), std::optional<uint16_t>(12345));
    window().menuReportClick();
    EXPECT_TRUE(TakeExchanges().empty());
}

TEST_F(WindowReport, WithoutRecordsOfTheTransmitterItSaysSo) {
    MakeWindow();  // the first window goes, and with it its hold on the history (Windows removes no open file)
    std::filesystem::remove(history::HistoryStore::DefaultPath());
    std::filesystem::remove(history::HistoryStore::DefaultPath() + "-wal");
    std::filesystem::remove(history::HistoryStore::DefaultPath() + "-shm");
    BindWindow();
    window().menuReportClick();  // not connected: no serial number, no records
    ASSERT_EQ(dialogs().boxes.size(), 1u);
    EXPECT_EQ(dialogs().boxes[0].text, QStringLiteral("The history holds no read or write of this transmitter"));
    EXPECT_EQ(window().reportDialog, nullptr);
}

TEST_F(WindowHistory, ARecordIsKeptWhenTheWindowClosesRightAfterIt) {
    PrepareWrite();
    window().CmKonfigurace();
    MakeWindow();  // the first window goes before its event loop ran again
    std::string error;
    auto store = history::HistoryStore::Open(history::HistoryStore::DefaultPath(), error);
    ASSERT_TRUE(store) << error;
    std::vector<history::Record> records;
    ASSERT_EQ(store->Query({}, records), "");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].operation, history::Operation::Write);
}

}  // namespace
