// The commissioning history in the window: the menu item View > History..., the indicator that
// shows while records are not kept, and the History window.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>

#include "app/HistoryBrowser.h"
#include "app/MainF.h"
#include "app/QtText.h"
#include "app/ReportDialog.h"
#include "app/WindowRecorder.h"
#include "files/Settings.h"
#include "history/Report.h"
#include "platform/Text.h"
#include "app/DeviceSession.h"
#include "lang/Lang.h"
#include "lang/Texts.h"

void TMainF::SetUpHistory() {
    // The recorder is built from the history store's default path and the plant database loader,
    // with this window as its parent; Observe gives it the device session to watch.
    windowRecorder = new WindowRecorder(history::HistoryStore::DefaultPath(), files::LoadPlantDatabaseUrl, this);
    windowRecorder->Observe(session());
    // On each change the indicator is updated; the History window is refreshed only while visible,
    // because menuHistoryClick refreshes it anyway before showing it.
    windowRecorder->changed = [this] {
        ShowHistoryProblem();
        if (historyBrowser != nullptr && historyBrowser->isVisible()) historyBrowser->Refresh();
    };
    menuHistory = menuView->addAction(QStringLiteral("History..."));
    menuHistory->setObjectName(QStringLiteral("menuHistory"));
    connect(menuHistory, &QAction::triggered, this, Handler(&TMainF::menuHistoryClick));
    menuReport = new QAction(QStringLiteral("Commissioning report..."), this);
    menuReport->setObjectName(QStringLiteral("menuReport"));
    // insertAction places Commissioning report just above Exit in the application menu.
    menuApplication->insertAction(menuExit, menuReport);
    connect(menuReport, &QAction::triggered, this, Handler(&TMainF::menuReportClick));
    historyIndicator = new QLabel(StatusBar1);
    historyIndicator->setObjectName(QStringLiteral("historyIndicator"));
    historyIndicator->setStyleSheet(QStringLiteral("color: #b00000;"));
    // The indicator starts hidden; ShowHistoryProblem shows it once the recorder reports a
    // problem.
    historyIndicator->hide();
    StatusBar1->addPermanentWidget(historyIndicator);
}

void TMainF::ApplyHistoryTexts() {
    // The three history items are created together in SetUpHistory, so checking one of them is
    // enough to know whether they exist yet.
    if (menuHistory == nullptr) return;
    menuHistory->setText(Q(lang::TranslateWithEllipsis(text::History)));
    menuReport->setText(Q(lang::TranslateWithEllipsis(text::CommissioningReport)));
    historyIndicator->setText(Q(lang::Translate(text::HistoryNotKept)));
    if (historyBrowser != nullptr) historyBrowser->ApplyTexts();
}

void TMainF::ShowHistoryProblem() {
    const std::string problem = windowRecorder->problem();
    historyIndicator->setToolTip(QString::fromStdString(problem));
    // An empty problem hides the indicator; otherwise it shows, with the problem text as its tool
    // tip.
    historyIndicator->setVisible(!problem.empty());
}

void TMainF::menuHistoryClick() {
    // The browser is created on first use and reused after that.
    if (historyBrowser == nullptr) {
        // Pressures in the unit the operator reads them in at the time.
        const auto unit = [this] {
            return history::ReportUnit{displayFactor, displayDecimals, platform::ToUtf8(displayUnit)};
        };
        historyBrowser = new HistoryBrowser(*windowRecorder, unit, this);
    }
    historyBrowser->Refresh();
    historyBrowser->show();
    historyBrowser->raise();
    historyBrowser->activateWindow();
}

void TMainF::menuReportClick() {
    // The transmitter attached: the serial number Device Info showed, else asked for now (only
    // between polls and requests, as any request of the operator's).
    std::optional<uint16_t> serial = windowRecorder->serial();
    // A failed read is swallowed: serial stays empty and the report falls through to the
    // no-records message.
    if (!serial && !pollBusy && !requestPending) {
        try {
            serial = session().ReadSerialNumber();
        } catch (...) {
        }
    }
    std::vector<history::Record> records;
    std::string error;
    if (serial) {
        // Store can fail and fill error; in that case no query is made and records stays empty.
        if (history::HistoryStore* store = windowRecorder->recorder().Store(error))
            error = store->Query({*serial, std::nullopt, 0}, records);
    }
    const std::optional<history::ReportContent> content = history::ChooseReportContent(records);
    if (!content) {
        // The store's error is shown if there is one; otherwise the plain no-records text.
        const QString why = error.empty() ? Q(lang::Translate(text::NoRecordsOfTransmitter)) : QString::fromStdString(error);
        dialogs().ShowMessage(this, why, Q(lang::Translate(text::Message)), BoxButtons::Ok);
        return;
    }
    const std::string html = history::ReportHtml(
        *content, {displayFactor, displayDecimals, platform::ToUtf8(displayUnit)});
    // Deleting the earlier report window first keeps only one open; deleting a null pointer does
    // nothing.
    delete reportDialog;
    auto* dialog = new TReportDialog(dialogs(), SaveDialog1.folder, this, html, content->serial);
    reportDialog = dialog;
    dialog->show();
}
