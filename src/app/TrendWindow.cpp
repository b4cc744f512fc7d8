/*
 * Builds and runs the trend window: the constructor creates the controls, lays them out and
 * connects them and the device session's signals to handlers, each run through Guarded so that a
 * failure is reported with this window's dialogs. Refresh is the central redraw: it takes the
 * range from ShownRange (a zoom or pan in view_, else the chosen span ending at the frozen edge or
 * the newest history time), hands the plot a TrendPlotInput, notes in drawn_ what was drawn and
 * shows the statistics. SampleAdded gives each sample to the recording at once and, through Soon,
 * posts either a full Refresh or only the statistics, choosing with ChangesTheChart. Zoom and Pan
 * set view_ and freeze the edge; LiveClick and PauseToggled clear them.
 */
#include "app/TrendWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "app/ErrorReport.h"
#include "app/DeviceSession.h"
#include "app/QtText.h"
#include "app/TrendPlace.h"
#include "app/TrendPlot.h"
#include "app/TrendRecording.h"
#include "config/Units.h"
#include "files/ParseNumber.h"
#include "files/Settings.h"
#include "lang/Lang.h"
#include "lang/Texts.h"
#include "platform/AtomicFile.h"
#include "platform/NumberText.h"

namespace {

// Translation helpers giving a QString: the text alone, with an ellipsis, or with a colon.
QString T(std::u16string_view english) { return Q(lang::Translate(english)); }
QString Ellipsis(std::u16string_view english) { return Q(lang::TranslateWithEllipsis(english)); }
QString Colon(std::u16string_view english) { return Q(lang::TranslateWithColon(english)); }
// Encodes the path with QFile's file-name encoding for the platform calls that take a std::string.
std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The control is made without a parent and is reparented to the window when its layout is
// installed; the object name lets findChild find it, as AxisChanged does.
template <typename Control, typename... Args>
Control* Make(const char* name, Args&&... args) {
    auto* control = new Control(std::forward<Args>(args)...);
    control->setObjectName(QLatin1String(name));
    return control;
}

// The span shown with an empty history when "All" is chosen; a zoom keeps the shown time between
// 10 seconds and 366 days.
constexpr int64_t EmptySpanMs = 60'000;
constexpr int64_t LeastViewMs = 10'000;
constexpr int64_t MostViewMs = 366LL * 86'400'000;

// The captions and units of the fixed limits, in the order of the boxes.
constexpr const char* LimitCaptions[2] = {"captionAxisLow", "captionAxisHigh"};
// AxisChanged finds these labels by these names, since the constructor keeps them only in local
// arrays.
constexpr const char* LimitUnits[2] = {"unitAxisLow", "unitAxisHigh"};

// The number typed, read as files::ParseNumber reads it; nothing when the text is no number.
std::optional<double> TypedNumber(const QString& text) {
    // The replacements accumulate on the same text: the first pass leaves it as typed, the second
    // turns every dot into a comma, the third every comma into a dot. "1,5" is tried as "1,5",
    // "1,5", then "1.5"; the first finite reading wins, so infinities and NaN are refused.
    std::u16string typed = U16(text);
    double value = 0;
    for (const auto& [from, to] : {std::pair{u'\0', u'\0'}, std::pair{u'.', u','}, std::pair{u',', u'.'}}) {
        std::replace(typed.begin(), typed.end(), from, to);
        if (platform::TryTextToFloat(typed, value) && std::isfinite(value)) return value;
    }
    return std::nullopt;
}

// Why the fixed limits typed cannot be used, or nothing when they can.
std::optional<QString> LimitsFault(const QString& low, const QString& high, const QString& unit) {
    // The message ends with both limits as typed, trimmed, each followed by the unit when there is
    // one.
    const QString suffix = unit.isEmpty() ? QString() : u' ' + unit;
    const QString typed = Colon(text::Minimum) + low.trimmed() + suffix + u'\n' + Colon(text::Maximum) + high.trimmed() + suffix;
    const std::optional<double> bottom = TypedNumber(low), top = TypedNumber(high);
    if (!bottom || !top) return T(text::InvalidRealNumber) + u'\n' + typed;
    // Equal limits are refused as well: the axis needs a positive height.
    if (*bottom >= *top)
        return Colon(text::AxisFixed) + T(text::Minimum) + QStringLiteral(" < ") + T(text::Maximum) + u'\n' + typed;
    return std::nullopt;
}

}  // namespace

TTrendWindow::TTrendWindow(DeviceSession& session, UserDialogs& dialogs, QStatusBar* statusBar, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), dialogs_(dialogs) {
    setObjectName(QStringLiteral("TrendWindow"));
    setAttribute(Qt::WA_QuitOnClose, false);  // closing the main window ends the program

    spanChooser = Make<QComboBox>("spanChooser");
    outputChooser = Make<QComboBox>("outputChooser");
    buttonPause = Make<QPushButton>("buttonPause");
    buttonPause->setCheckable(true);
    buttonSaveCsv = Make<QPushButton>("buttonSaveCsv");
    buttonRecord = Make<QPushButton>("buttonRecord");
    checkResume = Make<QCheckBox>("checkResume");
    // Set before the toggled connection below, so this does not write the choice back to the
    // session.
    checkResume->setChecked(session_.resumeByItself());
    buttonLive = Make<QPushButton>("buttonLive");
    captionAxis = Make<QLabel>("captionAxis");
    axisChooser = Make<QComboBox>("axisChooser");
    // One item per AxisMode; the texts come in ApplyTexts, so a change of language only renames
    // them.
    for (int i = 0; i < 3; ++i) axisChooser->addItem(QString());
    axisChooser->setCurrentIndex(static_cast<int>(trend::AxisMode::FitDataAndThresholds));
    axisLow = Make<QLineEdit>("axisLow");
    axisHigh = Make<QLineEdit>("axisHigh");
    // Each limit with its caption before it and the display unit after it, shown with the box.
    QLabel* limitCaption[2] = {Make<QLabel>(LimitCaptions[0]), Make<QLabel>(LimitCaptions[1])};
    QLabel* limitUnit[2] = {Make<QLabel>(LimitUnits[0]), Make<QLabel>(LimitUnits[1])};
    // The limits and their labels stay hidden until AxisChanged shows them for the fixed axis; the
    // buddy lets the caption's shortcut focus its box.
    for (int i = 0; i < 2; ++i) {
        QLineEdit* limit = i == 0 ? axisLow : axisHigh;
        limit->setMaximumWidth(90);
        limitCaption[i]->setBuddy(limit);
        for (QWidget* w : {static_cast<QWidget*>(limit), static_cast<QWidget*>(limitCaption[i]),
                           static_cast<QWidget*>(limitUnit[i])})
            w->setVisible(false);
    }
    captionSpan = Make<QLabel>("captionSpan");
    captionOutput = Make<QLabel>("captionOutput");
    statistics = Make<QLabel>("statistics");
    statistics->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    statistics->setFixedWidth(200);  // changing numbers must not resize the chart
    statistics->setTextInteractionFlags(Qt::TextSelectableByMouse);
    recordingState = Make<TElidedLabel>("recordingState");
    notice = Make<QLabel>("notice");
    notice->setWordWrap(true);
    plot = Make<TTrendPlot>("plot");

    auto* controls = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(captionSpan), static_cast<QWidget*>(spanChooser),
                       static_cast<QWidget*>(captionOutput), static_cast<QWidget*>(outputChooser),
                       static_cast<QWidget*>(buttonPause), static_cast<QWidget*>(buttonLive)})
        controls->addWidget(w);
    controls->addStretch(1);
    controls->addWidget(buttonSaveCsv);
    controls->addWidget(buttonRecord);
    auto* middle = new QHBoxLayout;
    middle->addWidget(plot, 1);
    middle->addWidget(statistics);
    auto* more = new QHBoxLayout;
    more->addWidget(checkResume);
    more->addStretch(1);
    for (QWidget* w : {static_cast<QWidget*>(captionAxis), static_cast<QWidget*>(axisChooser),
                       static_cast<QWidget*>(limitCaption[0]), static_cast<QWidget*>(axisLow),
                       static_cast<QWidget*>(limitUnit[0]), static_cast<QWidget*>(limitCaption[1]),
                       static_cast<QWidget*>(axisHigh), static_cast<QWidget*>(limitUnit[1])})
        more->addWidget(w);
    auto* column = new QVBoxLayout(this);
    column->addLayout(controls);
    column->addLayout(more);
    column->addWidget(notice);
    column->addLayout(middle, 1);
    column->addWidget(recordingState);

    // The spans and outputs are set before their connections, so no Refresh runs before the plot
    // and the recording exist.
    for (int i = 0; i < 5; ++i) spanChooser->addItem(QString());
    spanChooser->setCurrentIndex(1);  // 10 min
    for (size_t i = 0; i < device::OutputCount; ++i) outputChooser->addItem(QString());
    outputChooser->setCurrentIndex(0);
    // Made before ApplyTexts, which calls its ShowState.
    recording_ = std::make_unique<TTrendRecording>(dialogs_, statusBar, this, recordingState, buttonRecord);

    // Turns a member function into a slot that runs it through Guarded.
    auto guarded = [this](void (TTrendWindow::*handler)()) {
        return [this, handler] { Guarded([this, handler] { (this->*handler)(); }); };
    };
    connect(spanChooser, &QComboBox::currentIndexChanged, this, [this] {
        Guarded([this] {
            view_.reset();  // the span chosen replaces a zoom
            Refresh();
        });
    });
    connect(buttonLive, &QPushButton::clicked, this, guarded(&TTrendWindow::LiveClick));
    connect(axisChooser, &QComboBox::currentIndexChanged, this, guarded(&TTrendWindow::AxisChanged));
    // A limit typed is refused with a message, and the box shows the limit in force again.
    for (QLineEdit* limit : {axisLow, axisHigh})
        connect(limit, &QLineEdit::editingFinished, this, [this, limit] {
            Guarded([this, limit] {
                const std::optional<QString> fault = LimitsFault(axisLow->text(), axisHigh->text(), plot->model().unit);
                // Both limits are valid: Refresh reads them from the boxes.
                if (!fault) return Refresh();
                // Only the box just edited is reset, to the limit the plot uses now in display
                // units; the other box keeps its text.
                const double shown = limit == axisLow ? plot->model().bottom : plot->model().top;
                limit->setText(Q(config::FormatNumber(shown, Scale().decimals)));
                dialogs_.ShowMessage(this, *fault, T(text::Error), BoxButtons::Ok);
            });
        });
    // The captions in the language in force and the unit of the chart.
    plot->modelChanged = [this, limitCaption, limitUnit] {
        for (int i = 0; i < 2; ++i) {
            limitCaption[i]->setText(Colon(i == 0 ? text::Minimum : text::Maximum).trimmed());
            limitUnit[i]->setText(plot->model().unit);
        }
    };
    plot->zoomed = [this](double factor, int64_t around) { Guarded([=, this] { Zoom(factor, around); }); };
    plot->panned = [this](int64_t by) { Guarded([=, this] { Pan(by); }); };
    connect(outputChooser, &QComboBox::currentIndexChanged, this, guarded(&TTrendWindow::Refresh));
    connect(buttonPause, &QPushButton::toggled, this,
            [this](bool paused) { Guarded([this, paused] { PauseToggled(paused); }); });
    connect(checkResume, &QCheckBox::toggled, this, [this](bool on) { Guarded([this, on] { ResumeToggled(on); }); });
    connect(buttonSaveCsv, &QPushButton::clicked, this, guarded(&TTrendWindow::SaveCsvClick));
    connect(buttonRecord, &QPushButton::clicked, this, guarded(&TTrendWindow::RecordClick));
    connect(&session_, &DeviceSession::sampleAdded, this, guarded(&TTrendWindow::SampleAdded));
    connect(&session_, &DeviceSession::pollStopped, this, guarded(&TTrendWindow::PollStopped));
    // A lost link is handled like a stopped poll.
    connect(&session_, &DeviceSession::linkLost, this, guarded(&TTrendWindow::PollStopped));
    connect(&session_, &DeviceSession::pollingChanged, this, guarded(&TTrendWindow::Refresh));
    connect(&session_, &DeviceSession::displayChanged, this, guarded(&TTrendWindow::DisplayChanged));

    // ApplyTexts ends with Refresh, so the chart is drawn once before the window shows.
    Place();
    ApplyTexts();
}

TTrendWindow::~TTrendWindow() {
    // Only the window's own state here: the main window is being destroyed around it.
    if (isVisible()) SavePlace();
}

// Sets every text in the language in force; called again when the language changes.
void TTrendWindow::ApplyTexts() {
    setWindowTitle(T(text::Trend));
    captionSpan->setText(Colon(text::Span).trimmed());
    captionOutput->setText(Colon(text::Output).trimmed());
    const QString spans[] = {QStringLiteral("1 min"), QStringLiteral("10 min"), QStringLiteral("1 h"),
                             QStringLiteral("24 h"), T(text::SpanAll)};
    // The five spans in the order of trend::TrendSpans, which Refresh and ShownRange index by the
    // chooser's index.
    for (int i = 0; i < 5; ++i) spanChooser->setItemText(i, spans[i]);
    for (int i = 0; i < static_cast<int>(device::OutputCount); ++i)
        outputChooser->setItemText(i, T(text::Output) + u' ' + QString::number(i + 1));
    buttonPause->setText(T(text::Pause));
    buttonLive->setText(T(text::Live));
    captionAxis->setText(Colon(text::ValueAxis).trimmed());
    axisChooser->setItemText(0, T(text::AxisFitData));
    axisChooser->setItemText(1, T(text::AxisFitThresholds));
    axisChooser->setItemText(2, T(text::AxisFixed));
    buttonSaveCsv->setText(Ellipsis(text::SaveCsv));
    checkResume->setText(T(text::ResumeByItself));
    // In the order of trend::TrendEventKind.
    plot->SetTexts(T(text::NoData),
                   {T(text::LinkLost), T(text::LinkRegained), T(text::PollingStopped), T(text::ConfigurationWritten),
                    T(text::ZeroCorrection), T(text::DisplayUnitChanged)},
                   {T(text::ActualValue), T(text::LowerValue), T(text::HigherValue)});
    // Shows the recording's state again, in the new language.
    recording_->ShowState();
    Refresh();
}

// Read from the session each time, so a change of display unit takes effect on the next redraw.
files::DisplayScale TTrendWindow::Scale() const {
    return session_.display();
}

int TTrendWindow::ChartColumns() const { return plot->Columns(); }

bool TTrendWindow::recording() const { return recording_->recording(); }

int64_t TTrendWindow::Now() const { return QDateTime::currentMSecsSinceEpoch(); }

void TTrendWindow::Refresh() {
    // Cleared first: a Refresh posted by Soon that has not run yet then finds its flag cleared and
    // does nothing.
    refreshPending_ = false;
    recording_->ShowState();
    ShowNotice();

    const trend::TrendHistory& history = session_.trendHistory();
    // An index of -1 (nothing chosen) is read as the first span.
    const trend::TrendSpan span = trend::TrendSpans[std::max(spanChooser->currentIndex(), 0)];
    trend::SpanRange range = ShownRange();
    // With no samples the chart ends now and shows the chosen span back from it, or 60 seconds for
    // "All".
    if (history.empty()) {
        range.endMs = Now();
        range.startMs = range.endMs - (span == trend::TrendSpan::All ? EmptySpanMs : trend::SpanMs(span));
    }
    // The range keeps at least one second, so the plot and the column width get a positive time.
    if (range.endMs <= range.startMs) range.startMs = range.endMs - 1000;

    const files::DisplayScale scale = Scale();
    const size_t output = static_cast<size_t>(std::max(outputChooser->currentIndex(), 0));
    TrendPlotInput input;
    input.history = &history;
    input.range = range;
    input.factor = scale.factor;
    input.decimals = scale.decimals;
    input.unit = Q(scale.unit);
    input.output = output;
    // The output's lower and higher values, in Pa, turned into display units.
    input.lower = session_.lower()[output] * scale.factor;
    input.higher = session_.higher()[output] * scale.factor;
    // To just past the right edge: a change noted with the newest sample shows at the edge.
    input.thresholds = history.thresholds.Segments(output, range.startMs, std::max(range.endMs, range.startMs) + 1);
    input.live = !frozenEdgeMs_ && !view_;  // a paused or moved view does not grow to now
    input.axis = static_cast<trend::AxisMode>(std::clamp(axisChooser->currentIndex(), 0, 2));
    input.fixedLow = files::ParseNumber(U16(axisLow->text()));
    input.fixedHigh = files::ParseNumber(U16(axisHigh->text()));
    plot->SetData(input);

    const TTrendPlot::Model& m = plot->model();
    const trend::ChartColumn& last = m.lastColumn;
    // The time per pixel column: a 10-minute span over 600 columns gives 1000 ms. The max keeps a
    // plot not yet laid out from dividing by zero.
    const double columnMs = static_cast<double>(m.endMs - m.startMs) / static_cast<double>(std::max(plot->Columns(), 1));
    // The lamp is bit number output of the last column's lamps; ChangesTheChart compares new
    // samples against this.
    drawn_ = Drawn{range.endMs, columnMs, last.data.min, last.data.max, ((last.lamps >> output) & 1u) != 0, output};
    // An empty last column gets NaN bounds, so every new sample counts as outside it.
    if (last.data.count == 0) drawn_->lastMin = drawn_->lastMax = std::numeric_limits<float>::quiet_NaN();
    ShowStatistics(range);
}

void TTrendWindow::ShowNotice() {
    const trend::TrendHistory& history = session_.trendHistory();
    QString text;
    // A lost link is said with the newest sample's time, or with the history's latest time when
    // there are no samples; a stopped poll gets a hint when nothing was ever sampled. With
    // neither, the notice hides.
    if (history.linkLost()) {
        const int64_t since = history.empty() ? history.LatestMs() : history.Newest().timeMs;
        text = T(text::NoReplySince) + u' ' + QString::fromStdString(trend::LocalClockTime(since));
    } else if (!session_.polling()) {
        text = history.empty() ? T(text::TickActualValue) : T(text::PollStopped);
    }
    notice->setText(text);
    notice->setVisible(!text.isEmpty());
}

trend::SpanRange TTrendWindow::ShownRange() const {
    if (view_) {
        trend::SpanRange range = *view_;
        // The view keeps only times; the sample indices are found again each time, since the
        // history grows. last is the first sample later than endMs, so a sample exactly at endMs
        // belongs to the view.
        range.first = session_.trendHistory().FirstAtOrAfter(range.startMs);
        range.last = session_.trendHistory().FirstAtOrAfter(range.endMs + 1);
        return range;
    }
    const trend::TrendSpan span = trend::TrendSpans[std::max(spanChooser->currentIndex(), 0)];
    // Live, the right edge is the newest sample or mark, so that a lost link shows at the edge.
    const int64_t edge = frozenEdgeMs_ ? *frozenEdgeMs_ : session_.trendHistory().LatestMs();
    return trend::RangeOfSpan(session_.trendHistory(), span, &edge);
}

void TTrendWindow::ShowStatistics(const trend::SpanRange& range) {
    // Cleared so that a posted statistics-only update still waiting does nothing.
    statisticsPending_ = false;
    const files::DisplayScale scale = Scale();
    const double factor = scale.factor;
    const trend::SpanStatistics stats = trend::Statistics(session_.trendHistory(), range.first, range.last);
    auto shownValue = [&](double pa) {
        // Values are stored in Pa and shown times the display factor; "-" when the range has no
        // sample.
        return stats.count == 0 ? QStringLiteral("-")
                                : Q(config::FormatNumber(pa * factor, scale.decimals)) + u' ' + Q(scale.unit);
    };
    statistics->setText(Colon(text::Minimum) + shownValue(stats.min) + u'\n' + Colon(text::Maximum) +
                        shownValue(stats.max) + u'\n' + Colon(text::Mean) + shownValue(stats.mean) + u'\n' +
                        Colon(text::Samples) + QString::number(stats.count));
}

bool TTrendWindow::ChangesTheChart(const trend::TrendSample& newest) const {
    // Nothing drawn yet, or another output chosen since: redrawn.
    if (!drawn_ || drawn_->output != static_cast<size_t>(std::max(outputChooser->currentIndex(), 0))) return true;
    // With 1000 ms columns and the chart drawn to 10 000, a sample at 10 600 stays in the last
    // column, one at 11 000 needs a new one; a resumed sample starts a new line.
    if (newest.resumed || static_cast<double>(newest.timeMs - drawn_->endMs) >= drawn_->columnMs) return true;
    // A NaN bound (an empty column) or a NaN reading compares false: redrawn.
    const bool inside = newest.valuePa >= drawn_->lastMin && newest.valuePa <= drawn_->lastMax;
    return !inside || newest.Lit(drawn_->output) != drawn_->lastLit;
}

void TTrendWindow::SampleAdded() {
    // The recording gets every sample first, even when the window is hidden, paused or zoomed.
    recording_->SampleAdded(session_.trendHistory().Newest(), Scale());
    // A hidden, paused or moved chart does not move with new samples.
    if (!isVisible() || frozenEdgeMs_ || view_) return;
    // Only a shown notice is updated, so that it can go once a sample comes.
    if (notice->isVisible()) ShowNotice();
    // A long span moves by a pixel column only every few minutes: between those redraws only
    // the numbers change.
    if (ChangesTheChart(session_.trendHistory().Newest())) Soon(refreshPending_, &TTrendWindow::Refresh);
    else if (!refreshPending_) Soon(statisticsPending_, &TTrendWindow::ShowShownStatistics);
}

void TTrendWindow::PollStopped() {
    // The posted Refresh shows the notice and the stop.
    if (isVisible()) Soon(refreshPending_, &TTrendWindow::Refresh);
}

void TTrendWindow::ResumeToggled(bool on) { session_.SetResumeByItself(on); }

void TTrendWindow::DisplayChanged() {
    if (isVisible()) Refresh();
}

void TTrendWindow::ShowView(int64_t startMs, int64_t endMs) {
    trend::SpanRange view;
    view.startMs = startMs;
    view.endMs = endMs;
    view_ = view;
    // The live edge pauses: the view stays where the operator put it, and a span chosen next
    // counts back from its right edge.
    frozenEdgeMs_ = endMs;
    // Blocked so that checking the button does not run PauseToggled, which would clear the view
    // just set.
    const QSignalBlocker quiet(buttonPause);
    buttonPause->setChecked(true);
    Refresh();
}

void TTrendWindow::Zoom(double factor, int64_t aroundMs) {
    const trend::SpanRange shown = ShownRange();
    const double span = static_cast<double>(shown.endMs - shown.startMs);
    // Shown 600 000 ms, factor 0.5, around 450 000 ms after the start: scaled is 300 000, f is 0.5
    // and the new start is 225 000 ms before the pointer, which stays three quarters across. The
    // clamp keeps the result between LeastViewMs and MostViewMs.
    const double scaled = std::clamp(span * factor, static_cast<double>(LeastViewMs), static_cast<double>(MostViewMs));
    const double f = scaled / std::max(span, 1.0);
    const auto start = aroundMs - static_cast<int64_t>(std::llround(static_cast<double>(aroundMs - shown.startMs) * f));
    ShowView(start, start + static_cast<int64_t>(std::llround(scaled)));
}

void TTrendWindow::Pan(int64_t byMs) {
    const trend::SpanRange shown = ShownRange();
    // Both edges move by the same time; a positive value shows later times.
    ShowView(shown.startMs + byMs, shown.endMs + byMs);
}

void TTrendWindow::LiveClick() {
    // The view is dropped first, so the Refresh that follows, through PauseToggled or directly,
    // shows the live edge.
    view_.reset();
    if (buttonPause->isChecked()) buttonPause->setChecked(false);  // refreshes
    else Refresh();
}

void TTrendWindow::AxisChanged() {
    const bool fixed = axisChooser->currentIndex() == static_cast<int>(trend::AxisMode::Fixed);
    axisLow->setVisible(fixed);
    axisHigh->setVisible(fixed);
    for (const char* name : {LimitCaptions[0], LimitCaptions[1], LimitUnits[0], LimitUnits[1]})
        if (auto* label = findChild<QLabel*>(QLatin1String(name))) label->setVisible(fixed);
    // Limits typed earlier are kept; only two empty boxes are filled.
    if (fixed && axisLow->text().isEmpty() && axisHigh->text().isEmpty()) {
        // Start from what is shown, in the display unit.
        const files::DisplayScale scale = Scale();
        axisLow->setText(Q(config::FormatNumber(plot->model().bottom, scale.decimals)));
        axisHigh->setText(Q(config::FormatNumber(plot->model().top, scale.decimals)));
    }
    Refresh();
}

void TTrendWindow::PauseToggled(bool paused) {
    // A toggle always drops a zoom or pan; pausing freezes the edge at the history's latest time,
    // or at now when the history is empty, and unpausing leaves it live.
    view_.reset();
    frozenEdgeMs_.reset();
    if (paused && !session_.trendHistory().empty()) frozenEdgeMs_ = session_.trendHistory().LatestMs();
    if (paused && !frozenEdgeMs_) frozenEdgeMs_ = Now();
    Refresh();
}

void TTrendWindow::SaveCsvClick() {
    QString& folder = csvFolder_;
    const std::optional<QString> path = dialogs_.AskSaveFile(this, TrendCsvDialog(text::SaveCsv, true, folder));
    if (!path) return;
    // The folder is remembered even if the write below fails.
    folder = QFileInfo(*path).absolutePath();
    const trend::SpanRange range = ShownRange();
    // The CSV holds the samples of the range shown, in the display scale.
    if (!platform::WriteFileAtomically(LocalPath(*path), files::TrendCsv(session_.trendHistory(), range.first, range.last,
                                                                         Scale())))
        dialogs_.ShowMessage(this, T(text::CannotWriteFile) + u'\n' + *path, T(text::Error), BoxButtons::Ok);
}

void TTrendWindow::RecordClick() { recording_->Click(csvFolder_); }

void TTrendWindow::Place() {
    // The screens' available areas, read anew at each call, so the later check uses the screens as
    // they are then.
    auto screens = [] {
        QList<QRect> available;
        for (const QScreen* screen : QGuiApplication::screens()) available.append(screen->availableGeometry());
        return available;
    };
    // This window's frame is taken to be as wide as the main window's; before the main window
    // shows, as wide as the style's title bar and frame.
    const QWidget* main = parentWidget();
    // The frame is the difference between the main window's outer and inner rectangles: inner left
    // 108 and top 131 inside outer left 100 and top 100 give a left of 8 and a top of 31.
    const QRect inner = main != nullptr ? main->geometry() : QRect(), outer = main != nullptr ? main->frameGeometry() : QRect();
    QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                   outer.bottom() - inner.bottom());
    // No main window, or one not shown yet, gives equal rectangles and a null margin: the style's
    // measures stand in, with a border of at least 4.
    if (frame.isNull()) {
        const int border = std::max(style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth), 4);
        frame = QMargins(border, style()->pixelMetric(QStyle::PM_TitleBarHeight) + border, border, border);
    }
    std::optional<QRect> saved;
    if (const auto place = files::LoadTrendWindowPlace()) saved = QRect(place->left, place->top, place->width, place->height);
    // Without a saved place the window gets 900 by 480, never below its least size.
    setGeometry(PlaceTrendWindow(saved, outer, frame, screens(), QSize(900, 480), minimumSizeHint()));
    // Shown, the window has its real frame and, with its texts, its least size: should they
    // push it off the screen, it is moved back (not resized: the chart stays as drawn).
    QTimer::singleShot(0, this, [this, screens] {
        const QRect shown = frameGeometry();
        const QRect onScreen = PlaceTrendWindow(shown, parentWidget() != nullptr ? parentWidget()->frameGeometry() : QRect(), QMargins(), screens(), shown.size());
        // Moved only when the place differs.
        if (onScreen.topLeft() != shown.topLeft()) move(onScreen.topLeft());
    });
}

// Stores the inner geometry, without the frame.
void TTrendWindow::SavePlace() const {
    const QRect place = geometry();
    files::SaveTrendWindowPlace({place.x(), place.y(), place.width(), place.height()});
}

void TTrendWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    SavePlace();
}

void TTrendWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Posted, so a burst of resizes redraws once.
    if (isVisible()) Soon(refreshPending_, &TTrendWindow::Refresh);  // the number of pixel columns changed
}

// The work must clear its own flag, as Refresh and ShowStatistics do at their start; a flag left
// set would stop every later call.
void TTrendWindow::Soon(bool& pending, void (TTrendWindow::*work)()) {
    if (pending) return;
    pending = true;
    // A posted call costs the poll far less than starting a timer; done or cancelled work
    // (the flag cleared meanwhile) is not run again.
    QMetaObject::invokeMethod(
        this,
        [this, &pending, work] {
            // With this window as the context, Qt drops the posted call if the window is destroyed
            // first, so the captured flag is not read then.
            if (!pending) return;
            Guarded([this, work] { (this->*work)(); });
        },
        Qt::QueuedConnection);
}

// Every handler and posted call passes through here, with this window as the owner of any message.
void TTrendWindow::Guarded(const std::function<void()>& work) { RunReportingErrors(dialogs_, this, work); }
