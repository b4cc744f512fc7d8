/*
 * Draws the trend history as a chart widget. SetData stores the input, and Build turns it into a
 * Model in display units through trend::MapToColumns, with one column per plot pixel. The Model
 * holds value polylines, threshold levels, lamp lanes, gaps, out-of-range spans, axis ticks and
 * event marks. paintEvent draws the model into a cached pixmap only when the cache is stale, and
 * paints the cursors over it on every paint. While the live link is lost, a one-second timer
 * stretches the range to now and rebuilds; tooltips name the event mark under the mouse.
 */
#include "app/TrendPlot.h"

#include <QDateTime>
#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <limits>

#include "app/WindowLook.h"
#include "config/Units.h"

namespace {

// Bounds on the number of columns the history is reduced to, whatever the plot's pixel width.
constexpr int MinColumns = 50;
constexpr int MaxColumns = 4096;
// The number of value ticks asked of RoundValueTicks.
constexpr int ValueTicks = 6;
// How often the range is stretched to now while the live link is lost.
constexpr int LostLinkTickMs = 1000;
// The plot's own height at the widget's least height; LeastHeight adds the margins around it.
constexpr int LeastPlotHeight = 60;
constexpr Qt::PenStyle LowerDashes = Qt::DashLine;
constexpr Qt::PenStyle HigherDashes = Qt::DashDotLine;

// Dark: white stands out on it more than black does.
bool IsDark(const QColor& c) { return ContrastRatio(c, Qt::white) > ContrastRatio(c, Qt::black); }

// colour, or if it is not readable enough on background, mixed towards white (on a dark
// background) or black just as far as needed, so that the colours keep their hues apart.
QColor Readable(const QColor& colour, const QColor& background, double least) {
    // Tries mixes of 0%, 10% and so on up to 90% of the way to the target, and returns the first
    // that reaches least; if none does, it returns the target itself. At step 3, each channel
    // moves 30% of the way from colour towards white or black.
    const QColor target = IsDark(background) ? QColor(Qt::white) : QColor(Qt::black);
    for (int step = 0; step < 10; ++step) {
        const double t = step / 10.0;
        auto mix = [t](double a, double b) { return a + (b - a) * t; };
        const QColor mixed = QColor::fromRgbF(static_cast<float>(mix(colour.redF(), target.redF())),
                                              static_cast<float>(mix(colour.greenF(), target.greenF())),
                                              static_cast<float>(mix(colour.blueF(), target.blueF())));
        if (ContrastRatio(mixed, background) >= least) return mixed;
    }
    return target;
}

QString Number(double value, int decimals) { return QString::fromStdU16String(config::FormatNumber(value, decimals)); }

// Adds [from, to) to spans, joining it to the last span when they touch.
void AddSpan(std::vector<trend::TimeInterval>& spans, int64_t from, int64_t to) {
    // Only the last span is compared, so spans must come in time order: [0, 100) then [100, 200)
    // become [0, 200).
    if (!spans.empty() && spans.back().endMs >= from) spans.back().endMs = std::max(spans.back().endMs, to);
    else spans.push_back({from, to});
}

}  // namespace

TrendPlotColours TrendPlotColours::For(const QPalette& palette) {
    TrendPlotColours c;
    c.background = palette.color(QPalette::Base);
    const bool dark = IsDark(c.background);
    // Text needs a contrast of 4.5 to the background; the threshold lines below need 3.0.
    c.text = Readable(palette.color(QPalette::Text), c.background, 4.5);
    c.grid = dark ? c.background.lighter(190) : c.background.darker(118);
    // lighter and darker scale the colour's value, so a black background stays black under
    // lighter; a fixed grey takes over then.
    if (c.grid == c.background) c.grid = dark ? QColor(70, 70, 70) : QColor(215, 215, 215);
    // Blue, orange and magenta: far apart in hue and lightness, also for the colour-blind.
    c.value = Readable(dark ? QColor(110, 180, 255) : QColor(0, 60, 150), c.background, 4.5);
    c.lower = Readable(dark ? QColor(255, 165, 40) : QColor(180, 80, 0), c.background, 3.0);
    c.higher = Readable(dark ? QColor(255, 110, 190) : QColor(190, 0, 120), c.background, 3.0);
    // The lit and no-data washes are translucent, so what lies under them shows through.
    c.lit = dark ? QColor(60, 220, 60, 70) : QColor(50, 205, 50, 70);
    c.noData = dark ? QColor(255, 255, 255, 28) : QColor(0, 0, 0, 22);
    return c;
}

TTrendPlot::TTrendPlot(QWidget* parent) : QWidget(parent) {
    // The minimum height follows the font. Opaque painting holds because PaintChart fills the
    // whole widget first.
    setMinimumSize(320, LeastHeight());
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Mouse tracking delivers moves without a button held, for the cursors.
    setMouseTracking(true);
    lostLinkTimer_ = new QTimer(this);
    lostLinkTimer_->setObjectName(QStringLiteral("lostLinkTimer"));
    lostLinkTimer_->setInterval(LostLinkTickMs);
    // Only SetData starts and stops this timer.
    connect(lostLinkTimer_, &QTimer::timeout, this, [this] { GrowLostGap(); });
}

void TTrendPlot::SetTexts(const QString& noData, const std::array<QString, 6>& markNames,
                          const std::array<QString, 3>& legend) {
    noDataText_ = noData;
    markNames_ = markNames;
    legend_ = legend;
    // Mark names and legend texts are painted into the cache, so it must be redrawn.
    cacheValid_ = false;
    update();
}

int TTrendPlot::LaneHeight() const { return std::max(7, fontMetrics().height()); }
int TTrendPlot::LaneSpacing() const { return std::max(2, fontMetrics().height() / 6); }
// Below the lowest value's label, which reaches half a line under the plot.
int TTrendPlot::MarkRow() const { return std::max(9, fontMetrics().height() / 2 + 3); }

// Equals PlotRect's top margin plus its bottom margin plus LeastPlotHeight, so at this height the
// plot is exactly LeastPlotHeight tall.
int TTrendPlot::LeastHeight() const {
    const int line = fontMetrics().height();
    return line + 6 + LeastPlotHeight + MarkRow() + 4 * (LaneHeight() + LaneSpacing()) + 2 * line + 8;
}

QRectF TTrendPlot::PlotRect() const {
    const QFontMetrics metrics = fontMetrics();
    // The left margin fits a value label as wide as -000000.00 plus 8 pixels. The plot's width and
    // height each stay at least 10 pixels, even in a tiny widget.
    const double left = metrics.horizontalAdvance(QStringLiteral("-000000.00")) + 8;
    const double top = metrics.height() + 6;
    const double bottom = MarkRow() + 4 * (LaneHeight() + LaneSpacing()) + 2 * metrics.height() + 8;
    return QRectF(left, top, std::max(10.0, width() - left - 12), std::max(10.0, height() - top - bottom));
}

QRectF TTrendPlot::LanesRect() const {
    const QRectF plot = PlotRect();
    // The four lanes start one mark row below the plot and share its left edge and width.
    return QRectF(plot.left(), plot.bottom() + MarkRow(), plot.width(), 4 * (LaneHeight() + LaneSpacing()));
}

QRectF TTrendPlot::LaneLabelRect(size_t output) const {
    const QRectF lanes = LanesRect();
    // Lane n starts n lane steps down: with lanes 15 tall and 2 apart, output 2 starts 34 pixels
    // below the lanes' top.
    const double top = lanes.top() + static_cast<double>(output) * (LaneHeight() + LaneSpacing());
    return QRectF(0, top, lanes.left() - 6, LaneHeight());
}

// One column per pixel of plot width: a plot 30 pixels wide still gets 50 columns, and one 5000
// wide gets 4096.
int TTrendPlot::Columns() const {
    const int columns = static_cast<int>(PlotRect().width());
    return std::clamp(columns, MinColumns, MaxColumns);
}

double TTrendPlot::X(int64_t timeMs, const QRectF& plot) const {
    // A span of at least 1 ms keeps the division defined. With a range from 0 to 60000 ms on a
    // plot 600 wide, 30000 ms lands 300 pixels right of the plot's left edge.
    const double span = static_cast<double>(std::max<int64_t>(model_.endMs - model_.startMs, 1));
    return plot.left() + static_cast<double>(timeMs - model_.startMs) / span * plot.width();
}

double TTrendPlot::Y(double value, const QRectF& plot) const {
    const double range = model_.top - model_.bottom;
    // Pixels grow downwards, so the bottom value maps to the plot's bottom; an empty range divides
    // by 1.
    return plot.bottom() - (value - model_.bottom) / (range > 0 ? range : 1) * plot.height();
}

void TTrendPlot::SetData(const TrendPlotInput& in) {
    input_ = in;
    const trend::TrendHistory& history = *in.history;
    // The lost-link growth applies only to a live chart whose link is lost and whose range reaches
    // the latest sample. Any other input drops the grown end and stops the timer.
    const bool lostLive = in.live && history.linkLost() && in.range.endMs >= history.LatestMs();
    if (!lostLive) grownEndMs_.reset();
    // The timer is started only when idle, so repeated SetData calls do not push its next tick
    // back.
    if (lostLive && !lostLinkTimer_->isActive()) lostLinkTimer_->start();
    if (!lostLive) lostLinkTimer_->stop();
    // With a grown end, GrowToNow stretches the range to it. The first call after the loss has no
    // grown end yet and shows the input range.
    Build(in, grownEndMs_ ? trend::GrowToNow(history, in.range, *grownEndMs_) : in.range);
    // modelChanged is optional; when set, it is called after every rebuild.
    if (modelChanged) modelChanged();
}

void TTrendPlot::GrowLostGap() {
    // A tick that arrives after the timer stopped, or before any input, does nothing.
    if (!input_ || !lostLinkTimer_->isActive()) return;
    // clock, when set, replaces the system clock.
    grownEndMs_ = clock ? clock() : QDateTime::currentMSecsSinceEpoch();
    // A hidden chart only records the new end, which the next SetData uses while the link is still
    // lost. The input is passed as a copy, so the argument is not the member that SetData
    // overwrites.
    if (isVisible()) SetData(TrendPlotInput(*input_));
}

void TTrendPlot::Build(const TrendPlotInput& in, const trend::SpanRange& range) {
    history_ = in.history;
    factor_ = in.factor;
    Model m;
    m.startMs = range.startMs;
    // The model's span is at least 1 ms.
    m.endMs = std::max(range.endMs, range.startMs + 1);
    m.unit = in.unit;
    m.lower = in.lower;
    m.higher = in.higher;
    const size_t columns = static_cast<size_t>(Columns());
    const trend::ChartMap map = trend::MapToColumns(*in.history, range, columns);
    m.gaps = map.gaps;
    const double columnMs = static_cast<double>(m.endMs - m.startMs) / static_cast<double>(columns);
    // Column starts are rounded from i times columnMs, so neighbouring columns share an edge. For
    // example, 60000 ms over 600 columns gives 100 ms each, and column 5 starts 500 ms after
    // startMs.
    auto columnStart = [&](size_t i) { return m.startMs + static_cast<int64_t>(std::llround(static_cast<double>(i) * columnMs)); };

    // Without recorded thresholds, a single level spans the whole chart. Recorded threshold values
    // are scaled to display units by factor, like the data.
    if (in.thresholds.empty()) m.thresholds.push_back({m.startMs, m.endMs, in.lower, in.higher});
    // The thresholds in force at the input's right edge stay in force while the chart grows past it.
    for (const trend::ThresholdSegment& t : in.thresholds)
        m.thresholds.push_back({t.startMs, t.endMs > in.range.endMs ? m.endMs : std::min(t.endMs, m.endMs),
                                t.lower * in.factor, t.higher * in.factor});
    constexpr double None = std::numeric_limits<double>::infinity();
    // Both start at infinity, low at plus and high at minus, so low > high after the loop means no
    // column had data.
    double low = None, high = -None;  // of the data
    bool drawing = false;
    for (size_t i = 0; i < columns; ++i) {
        const trend::ChartColumn& c = map.columns[i];
        const int64_t left = columnStart(i), right = columnStart(i + 1);
        // Each output's lane gets the column's span wherever the column's lamp bit is set, whether
        // or not the column has data.
        for (size_t output = 0; output < 4; ++output)
            if ((c.lamps >> output) & 1u) AddSpan(m.lanes[output], left, right);
        // A column with samples that does not join the previous one breaks the line; a column
        // without data adds no point and leaves the current line open.
        if (c.data.samples > 0 && !c.joinsPrevious) drawing = false;
        if (c.data.count == 0) continue;
        if (!drawing) m.lines.emplace_back();
        drawing = true;
        // A point's x is kept in ms, at the middle of its column; X maps it when painting.
        const double x = static_cast<double>(m.startMs) + (static_cast<double>(i) + 0.5) * columnMs;
        const double least = c.data.min * in.factor, most = c.data.max * in.factor;
        m.lines.back().emplace_back(x, least);
        // A column with a spread adds a vertical stroke from its least to its most value.
        if (most != least) m.lines.back().emplace_back(x, most);
        low = std::min(low, least);
        high = std::max(high, most);
    }
    // The lit background follows the selected output; an index above 3 is held at 3.
    m.lit = m.lanes[std::min<size_t>(in.output, 3)];
    m.lastColumn = map.columns.back();
    // The thresholds widen the value range in every mode but FitData, and in FitData too when no
    // column had data.
    if (in.axis != trend::AxisMode::FitData || low > high)
        for (const Model::Level& t : m.thresholds) {
            low = std::min({low, t.lower, t.higher});
            high = std::max({high, t.lower, t.higher});
        }
    // With neither data nor thresholds, the range centres on 0.
    if (!std::isfinite(low) || !std::isfinite(high)) low = high = 0;
    double margin = (high - low) * 0.05;
    // 5% of the span is added on each side; a zero span uses 5% of the value, at least 1. A flat
    // 20 gives 19 to 21, and a flat 200 gives 190 to 210.
    if (margin == 0) margin = std::max(std::abs(high) * 0.05, 1.0);
    m.bottom = low - margin;
    m.top = high + margin;
    // Fixed bounds replace the computed ones only when both are finite and low is below high;
    // otherwise Fixed keeps the computed range.
    if (in.axis == trend::AxisMode::Fixed && std::isfinite(in.fixedLow) && std::isfinite(in.fixedHigh) &&
        in.fixedLow < in.fixedHigh) {
        m.bottom = in.fixedLow;
        m.top = in.fixedHigh;
    }
    // The computed range always contains the data's extremes, so above and below fill only under
    // fixed bounds.
    for (size_t i = 0; i < columns; ++i) {
        const trend::TrendColumn& c = map.columns[i].data;
        if (c.count == 0) continue;
        if (c.max * in.factor > m.top) AddSpan(m.above, columnStart(i), columnStart(i + 1));
        if (c.min * in.factor < m.bottom) AddSpan(m.below, columnStart(i), columnStart(i + 1));
    }
    m.valueTicks = trend::RoundValueTicks(m.bottom, m.top, ValueTicks);
    // Tick labels get as many decimals as the step needs, never fewer than 0.
    m.tickDecimals = std::max(trend::StepDecimals(m.valueTicks.step), 0);
    decimals_ = in.decimals;
    // There are as many time ticks as labels the width of a date plus 16 pixels fit across the
    // plot, and at least 2.
    const int timeTicks = std::max(2, static_cast<int>(PlotRect().width() / (fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 16)));
    m.timeTicks = trend::RoundTimeTicks(m.startMs, m.endMs, timeTicks);
    // Events at either end of the range are kept.
    for (const trend::TrendEvent& e : in.history->events())
        if (e.timeMs >= m.startMs && e.timeMs <= m.endMs) m.marks.push_back(e);
    model_ = std::move(m);
    // The cache is marked stale and a repaint is queued.
    cacheValid_ = false;
    update();
}

void TTrendPlot::paintEvent(QPaintEvent*) {
    // The chart is painted once into a picture; moving the cursor only paints over it.
    const qreal ratio = devicePixelRatioF();
    // The pixmap is in device pixels: a 400 by 300 widget at ratio 2 needs 800 by 600, and a new
    // pixmap must be painted whole.
    if (cache_.isNull() || cache_.size() != size() * ratio || cache_.devicePixelRatio() != ratio) {
        cache_ = QPixmap(size() * ratio);
        cache_.setDevicePixelRatio(ratio);
        cacheValid_ = false;
    }
    if (!cacheValid_) {
        QPainter chart(&cache_);
        chart.setFont(font());  // a picture's painter starts with the application's font, not the widget's
        PaintChart(chart);
        cacheValid_ = true;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, cache_);
    // The cursors are painted over the pixmap on every paint, never into it.
    PaintCursors(p);
}

void TTrendPlot::PaintChart(QPainter& p) const {
    // Colours are taken from the palette at each redraw, so a palette change only needs the cache
    // marked stale.
    const TrendPlotColours colours = TrendPlotColours::For(palette());
    p.fillRect(rect(), colours.background);
    const QRectF plot = PlotRect();
    const QFontMetrics metrics = fontMetrics();

    // Lit times, then the gaps over them, then the grid.
    for (const trend::TimeInterval& s : model_.lit)
        p.fillRect(QRectF(QPointF(X(s.startMs, plot), plot.top()), QPointF(X(s.endMs, plot), plot.bottom())), colours.lit);
    p.setPen(colours.text);
    // Each gap is at least 1 pixel wide. The background fill hides the lit wash before the hatch
    // and the translucent wash go on, and the gap's text shows only when it fits with 8 pixels to
    // spare.
    for (const trend::TimeInterval& g : model_.gaps) {
        const double left = X(g.startMs, plot), right = std::max(X(g.endMs, plot), left + 1);
        const QRectF band(QPointF(left, plot.top()), QPointF(right, plot.bottom()));
        p.fillRect(band, colours.background);
        p.fillRect(band, QBrush(colours.noData.rgba() ? colours.grid : colours.grid, Qt::BDiagPattern));
        p.fillRect(band, colours.noData);
        if (band.width() > metrics.horizontalAdvance(noDataText_) + 8)
            p.drawText(band, Qt::AlignCenter, noDataText_);
    }
    p.setPen(QPen(colours.grid, 1));
    for (const double v : model_.valueTicks.values) p.drawLine(QPointF(plot.left(), Y(v, plot)), QPointF(plot.right(), Y(v, plot)));
    for (const trend::TimeTick& t : model_.timeTicks) p.drawLine(QPointF(X(t.timeMs, plot), plot.top()), QPointF(X(t.timeMs, plot), plot.bottom()));

    // Thresholds, value lines and out-of-range marks are clipped to the plot, since values past a
    // fixed range map outside it.
    p.setClipRect(plot);
    for (const Model::Level& t : model_.thresholds) {
        const double left = X(t.startMs, plot), right = X(t.endMs, plot);
        p.setPen(QPen(colours.lower, 1.5, LowerDashes));
        p.drawLine(QPointF(left, Y(t.lower, plot)), QPointF(right, Y(t.lower, plot)));
        p.setPen(QPen(colours.higher, 1.5, HigherDashes));
        p.drawLine(QPointF(left, Y(t.higher, plot)), QPointF(right, Y(t.higher, plot)));
    }
    p.setPen(QPen(colours.value, 1.5));
    std::vector<QPointF> points;
    for (const std::vector<QPointF>& line : model_.lines) {
        points.clear();
        // The ms kept in x are cast back to whole ms for X.
        for (const QPointF& v : line) points.emplace_back(X(static_cast<int64_t>(v.x()), plot), Y(v.y(), plot));
        // A lone point, from a one-column line without spread, is drawn as a dot.
        if (points.size() == 1) p.drawPoint(points[0]);
        else p.drawPolyline(points.data(), static_cast<int>(points.size()));
    }
    PaintOutside(p, plot, colours.value);
    p.setClipping(false);

    // Frame, value ticks and unit.
    p.setPen(colours.text);
    p.drawRect(plot);
    for (const double v : model_.valueTicks.values) {
        // Each label is centred on its tick's height and right-aligned 6 pixels left of the plot.
        const QRectF label(0, Y(v, plot) - metrics.height() / 2.0, plot.left() - 6, metrics.height());  // above the lanes
        p.drawText(label, Qt::AlignRight | Qt::AlignVCenter, Number(v, model_.tickDecimals));
    }
    // The unit stands at the top left, over the value labels.
    p.drawText(QRectF(0, 0, plot.left() + 200, plot.top() - 2), Qt::AlignLeft | Qt::AlignBottom, model_.unit);

    // The legend, right-aligned above the plot: the value, and both thresholds with their values
    // now; where that does not fit beside the unit, the names alone, else the entries that fit.
    const QString suffix = model_.unit.isEmpty() ? QString() : u' ' + model_.unit;
    const QString values[3] = {QString(), u' ' + Number(model_.lower, decimals_) + suffix,
                               u' ' + Number(model_.higher, decimals_) + suffix};
    const QPen pens[3] = {QPen(colours.value, 2), QPen(colours.lower, 2, LowerDashes), QPen(colours.higher, 2, HigherDashes)};
    // The legend may not reach into the unit's text plus 8 pixels.
    const double leftmost = metrics.horizontalAdvance(model_.unit) + 8;
    auto width = [&](bool withValues) {
        double total = 0;
        for (int i = 0; i < 3; ++i) total += metrics.horizontalAdvance(legend_[i] + (withValues ? values[i] : QString())) + 36;
        return total;
    };
    // Each entry takes its text width plus 36 pixels: 22 for the sample line and its gap, and 14
    // before the next entry.
    const bool withValues = plot.right() - width(true) >= leftmost;
    double right = plot.right();
    const double middle = (plot.top() - 2) / 2.0 + 1;
    // Entries are laid out from the right, the higher threshold first, so when room runs out the
    // value's entry is the first dropped. The loop stops at the first entry that does not fit.
    for (int i = 2; i >= 0; --i) {
        const QString entry = legend_[i] + (withValues ? values[i] : QString());
        const double w = metrics.horizontalAdvance(entry);
        if (right - w - 22 < leftmost) break;
        p.setPen(colours.text);
        p.drawText(QRectF(right - w, 0, w, plot.top() - 2), Qt::AlignRight | Qt::AlignBottom, entry);
        p.setPen(pens[i]);
        // The sample line is 18 pixels long and ends 4 pixels before the text.
        p.drawLine(QPointF(right - w - 22, middle + 2), QPointF(right - w - 4, middle + 2));
        right -= w + 36;
    }

    // Marks on the time axis.
    for (const trend::TrendEvent& e : model_.marks) {
        const double x = X(e.timeMs, plot);
        // A lost link's mark takes the higher threshold's colour; every other mark takes the text
        // colour.
        const bool lost = e.kind == trend::TrendEventKind::LinkLost;
        p.setBrush(lost ? colours.higher : colours.text);
        p.setPen(Qt::NoPen);
        const QPointF tip(x, plot.bottom() + 1);
        // Each mark is a triangle 8 pixels wide whose tip touches the plot's bottom edge.
        const QPointF triangle[3] = {tip, QPointF(x - 4, plot.bottom() + 8), QPointF(x + 4, plot.bottom() + 8)};
        p.drawPolygon(triangle, 3);
    }
    p.setBrush(Qt::NoBrush);

    // The four outputs' lanes, each as tall as its number.
    const QRectF lanes = LanesRect();
    // With lanes 15 tall, the bar leaves 3 pixels above and below; 3 is the least.
    const double bar = std::max(3, LaneHeight() / 5);  // the lit bar leaves this much free above and below
    for (size_t output = 0; output < 4; ++output) {
        const QRectF label = LaneLabelRect(output);
        // A 1-pixel grid line runs through the middle of each lane.
        p.fillRect(QRectF(lanes.left(), label.center().y(), lanes.width(), 1), colours.grid);
        for (const trend::TimeInterval& s : model_.lanes[output])
            p.fillRect(QRectF(QPointF(X(s.startMs, plot), label.top() + bar), QPointF(X(s.endMs, plot), label.bottom() - bar)),
                       colours.value);
        p.setPen(colours.text);
        // Outputs are numbered from 1 in their labels.
        p.drawText(label, Qt::AlignRight | Qt::AlignVCenter, QString::number(output + 1));
    }
    // Gaps wash over the lanes as they do over the plot, at least 1 pixel wide.
    for (const trend::TimeInterval& g : model_.gaps)
        p.fillRect(QRectF(QPointF(X(g.startMs, plot), lanes.top()), QPointF(std::max(X(g.endMs, plot), X(g.startMs, plot) + 1), lanes.bottom())),
                   colours.noData);
    // Tick labels start 3 pixels under the lanes, below a 3-pixel tick mark.
    PaintTimeTicks(p, lanes.bottom() + 3);
}

void TTrendPlot::PaintTimeTicks(QPainter& p, double labelTop) const {
    // The time under each tick, the date under it where the day changes; a label at either end
    // is moved inwards just as far as it takes to show it whole.
    const QRectF plot = PlotRect();
    const QFontMetrics metrics = fontMetrics();
    for (const trend::TimeTick& t : model_.timeTicks) {
        const double x = X(t.timeMs, plot);
        p.drawLine(QPointF(x, labelTop - 3), QPointF(x, labelTop));
        const QString texts[2] = {QString::fromStdString(t.time), QString::fromStdString(t.date)};
        for (int row = 0; row < 2; ++row) {
            if (texts[row].isEmpty()) continue;
            const double w = metrics.horizontalAdvance(texts[row]) + 2;
            // A label is clamped to the widget, not to the plot: at x 5, a label 40 wide starts at
            // 0 instead of -15.
            const double left = std::clamp(x - w / 2, 0.0, std::max(0.0, width() - w - 2));
            // The date row, when there is one, goes one line below the time.
            p.drawText(QRectF(left, labelTop + row * metrics.height(), w, metrics.height()), Qt::AlignCenter, texts[row]);
        }
    }
}

void TTrendPlot::PaintOutside(QPainter& p, const QRectF& plot, const QColor& colour) const {
    // Where the data leave the value axis' range: a bar along the edge, and a triangle pointing
    // out of the plot where they leave it.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (const bool top : {true, false})
        for (const trend::TimeInterval& s : top ? model_.above : model_.below) {
            // Each span is at least 2 pixels wide. It gets a 3-pixel bar just inside the edge, and
            // at its start a triangle 10 pixels wide and 8 deep whose tip lies on the edge.
            const double left = X(s.startMs, plot), right = std::max(X(s.endMs, plot), left + 2);
            const double edge = top ? plot.top() + 1 : plot.bottom() - 1, inward = top ? 1 : -1;
            p.drawRect(QRectF(QPointF(left, edge), QPointF(right, edge + inward * 3)).normalized());
            const QPointF triangle[3] = {QPointF(left, edge), QPointF(left - 5, edge + inward * 8),
                                         QPointF(left + 5, edge + inward * 8)};
            p.drawPolygon(triangle, 3);
        }
    p.setBrush(Qt::NoBrush);
}

const trend::TrendEvent* TTrendPlot::MarkAt(const QPoint& point) const {
    const QRectF plot = PlotRect();
    // Only the band from 2 pixels above the plot's bottom to 2 pixels below the mark row counts.
    if (point.y() < plot.bottom() - 2 || point.y() > plot.bottom() + MarkRow() + 2) return nullptr;
    const trend::TrendEvent* nearest = nullptr;
    // The nearest mark within 6 pixels wins; on a tie the later one in the list wins, as the
    // comparison is <=.
    double best = 6;
    for (const trend::TrendEvent& e : model_.marks) {
        const double distance = std::abs(X(e.timeMs, plot) - point.x());
        if (distance <= best) {
            best = distance;
            nearest = &e;
        }
    }
    return nearest;
}

bool TTrendPlot::event(QEvent* event) {
    // Palette and font changes make the cached picture stale. A font change also resets the least
    // height, which depends on the line height.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) cacheValid_ = false;
    if (event->type() == QEvent::FontChange) setMinimumHeight(LeastHeight());
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (const QString tip = MarkTipAt(help->pos()); !tip.isEmpty()) QToolTip::showText(help->globalPos(), tip, this);
        else QToolTip::hideText();
        // The tooltip event is consumed whether or not a mark was found, so QWidget's own handling
        // of it does not run.
        return true;
    }
    return QWidget::event(event);
}

QString TTrendPlot::MarkTipAt(const QPoint& point) const {
    const trend::TrendEvent* mark = MarkAt(point);
    if (mark == nullptr) return QString();
    // markNames_ is indexed by the event kind's value, so it needs an entry for each kind that
    // occurs; SetTexts sets six.
    return markNames_[static_cast<size_t>(mark->kind)] + u' ' + QString::fromStdString(trend::LocalClockTime(mark->timeMs));
}

QPoint TTrendPlot::MarkPoint(int64_t timeMs) const {
    const QRectF plot = PlotRect();
    // The middle of the mark row at the time's x, rounded to whole pixels.
    return QPointF(X(timeMs, plot), plot.bottom() + MarkRow() / 2.0).toPoint();
}
