/*
 * Records the trend's samples to a CSV file and shows whether that is happening. One button drives
 * it through Click, which either stops the recorder or asks for a file and starts it. SampleAdded
 * then appends each new sample. A one-second timer calls CheckQuiet, which flags the recording as
 * quiet once no sample has arrived for longer than trend::GapLimitMs. ShowState is the single
 * place that writes the button's text, the state label and the status-bar indicator from the
 * recorder's state and quiet_. The file also holds the CSV dialog settings and a label that elides
 * long text in the middle.
 */
#include "app/TrendRecording.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <chrono>

#include "app/ErrorReport.h"
#include "app/UserDialogs.h"
#include "app/QtText.h"
#include "lang/Lang.h"
#include "lang/Texts.h"
#include "trend/TrendChart.h"

namespace {

QString T(std::u16string_view english) { return Q(lang::Translate(english)); }
QString Ellipsis(std::u16string_view english) { return Q(lang::TranslateWithEllipsis(english)); }
QString Colon(std::u16string_view english) { return Q(lang::TranslateWithColon(english)); }
// Turns the path into the local file system's encoding for the recorder; ShowState turns it back
// with QFile::decodeName.
std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The default clock for the quiet check is monotonic, so a change of the wall clock cannot make a
// recording look quiet or end its quiet spell; WallMs only stamps the time shown to the user.
int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t WallMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

FileDialogSettings TrendCsvDialog(std::u16string_view title, bool confirmOverwrite, const QString& folder) {
    FileDialogSettings dialog;
    dialog.folder = folder;
    dialog.title = T(title);
    // The filter pairs a name with a pattern, separated by bars: CSV files, then all files.
    dialog.filter = T(text::CsvFiles) + QStringLiteral("|*.csv|") + T(text::AllFiles) + QStringLiteral("|*");
    dialog.defaultExtension = QStringLiteral("*.csv");
    dialog.confirmOverwrite = confirmOverwrite;
    return dialog;
}

// A width of zero keeps a long path from widening the window; paintEvent elides it in the middle,
// so both ends of the path stay visible.
QSize TElidedLabel::minimumSizeHint() const { return QSize(0, QLabel::minimumSizeHint().height()); }
QSize TElidedLabel::sizeHint() const { return QSize(0, QLabel::sizeHint().height()); }

void TElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(area, static_cast<int>(alignment()), fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
}

TTrendRecording::TTrendRecording(UserDialogs& dialogs, QStatusBar* statusBar, QWidget* window, QLabel* state,
                                 QPushButton* button)
    : QObject(window), clock(SteadyMs), dialogs_(dialogs), statusBar_(statusBar), window_(window), state_(state),
      button_(button) {
    quietTimer_ = new QTimer(this);
    quietTimer_->setInterval(1000);
    connect(quietTimer_, &QTimer::timeout, this, [this] { RunReportingErrors(dialogs_, window_, [this] { CheckQuiet(); }); });
}

// The indicator belongs to the main window's status bar, which deletes it.
TTrendRecording::~TTrendRecording() = default;

// csvFolder is read and written: it becomes the chosen file's folder even if starting then fails.
void TTrendRecording::Click(QString& csvFolder) {
    if (recorder_.recording()) {
        recorder_.Stop();
        ShowState();
        return;
    }
    // A recording appends to an existing file, so nothing is replaced.
    const std::optional<QString> path = dialogs_.AskSaveFile(window_, TrendCsvDialog(text::RecordToFile, false, csvFolder));
    if (!path) return;
    csvFolder = QFileInfo(*path).absolutePath();
    files::RecordStart start = recorder_.Start(LocalPath(*path));
    // When the recorder reports ForeignFile, the user is asked whether to append anyway, and Start
    // runs again with the extra argument true. If the user answers no, start stays ForeignFile,
    // and neither error box is shown.
    if (start == files::RecordStart::ForeignFile &&
        dialogs_.ShowMessage(window_, T(text::AppendToForeignFile) + u'\n' + *path, T(text::Message),
                                    BoxButtons::YesNo) == BoxAnswer::Yes)
        start = recorder_.Start(LocalPath(*path), true);
    if (start == files::RecordStart::Started) Started();
    else if (start != files::RecordStart::ForeignFile)
        dialogs_.ShowMessage(window_,
                                    (start == files::RecordStart::NotAFile ? T(text::NotARegularFile) : T(text::CannotWriteFile)) +
                                        u'\n' + *path,
                                    T(text::Error), BoxButtons::Ok);
    ShowState();
}

void TTrendRecording::Started() {
    // Both times are reset here, so the quiet check counts from this start rather than from an
    // earlier recording.
    lastSampleSteadyMs_ = clock();
    lastSampleMs_ = WallMs();
    quiet_ = false;
    quietTimer_->start();
    if (indicator_ == nullptr && statusBar_ != nullptr) {
        indicator_ = new QLabel(statusBar_);
        indicator_->setObjectName(QStringLiteral("recordingIndicator"));
        statusBar_->addPermanentWidget(indicator_);
    }
}

void TTrendRecording::SampleAdded(const trend::TrendSample& sample, const files::DisplayScale& scale) {
    if (!recorder_.recording()) return;
    if (!recorder_.Append(sample, scale)) {
        ShowState();
        // After the poll: a box now would hold the poll open in its nested event loop.
        QTimer::singleShot(0, this, [this] { RunReportingErrors(dialogs_, window_, [this] { ReportStopped(); }); });
        return;
    }
    lastSampleSteadyMs_ = clock();
    // The sample's own timestamp, not the steady clock, feeds the "no samples since" text.
    lastSampleMs_ = sample.timeMs;
    if (quiet_) {
        quiet_ = false;
        ShowState();
    }
}

void TTrendRecording::CheckQuiet() {
    if (!recorder_.recording()) {
        quietTimer_->stop();
        return;
    }
    // The recording is quiet only when more than GapLimitMs has passed since the last sample;
    // ShowState runs only when this changes, not on every tick.
    const bool quiet = clock() - lastSampleSteadyMs_ > trend::GapLimitMs;
    if (quiet == quiet_) return;
    quiet_ = quiet;
    ShowState();
}

void TTrendRecording::ShowState() {
    const bool on = recorder_.recording();
    if (!on) quietTimer_->stop();
    button_->setText(on ? T(text::StopRecording) : Ellipsis(text::RecordToFile));
    const QString path = QFile::decodeName(recorder_.path().c_str());
    QString state = on ? Colon(text::RecordingTo) + path : T(text::NotRecording);
    // While quiet, the label adds the wall-clock time of the last sample received.
    if (on && quiet_)
        state += QStringLiteral(" \u2014 ") + T(text::NoSamplesSince) + u' ' +
                 QString::fromStdString(trend::LocalClockTime(lastSampleMs_));
    state_->setText(state);
    state_->setToolTip(on ? path : QString());
    state_->update();
    if (indicator_ != nullptr) {
        indicator_->setVisible(on);
        indicator_->setText(QStringLiteral("\u25CF ") + T(text::Recording));
        indicator_->setToolTip(Colon(text::RecordingTo) + path);
    }
}

void TTrendRecording::ReportStopped() {
    dialogs_.ShowMessage(window_, T(text::RecordingStopped) + u'\n' + QFile::decodeName(recorder_.path().c_str()),
                                T(text::Error), BoxButtons::Ok);
}
