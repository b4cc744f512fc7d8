#include "app/TrendPlot.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <vector>

#include "config/Units.h"

// The plot's cursors: the one that follows the pointer with its readout, the two placed ones
// with their differences, and what the mouse does (click, drag, wheel).

namespace {

QString Number(double value, int decimals) { return QString::fromStdU16String(config::FormatNumber(value, decimals)); }

// The place of a readout box of size in plot: in a corner (left or right, top or bottom), in the
// first or second row from that edge, clear of the newest data and of the boxes placed before;
// else narrowed to the room left of the newest data. Empty when there is no room at all.
QRectF PlaceBox(QSizeF size, bool preferRight, const QRectF& plot, const QRectF& avoid, const std::vector<QRectF>& placed,
                double bottomRoom) {
    auto clear = [&](const QRectF& r) {
        if (!plot.contains(r) || r.intersects(avoid)) return false;
        return std::none_of(placed.begin(), placed.end(), [&](const QRectF& p) { return p.intersects(r); });
    };
    for (const int row : {0, 1})
        for (const bool bottom : {false, true})
            for (const bool right : {preferRight, !preferRight}) {
                QRectF r(QPointF(), size);
                const double offset = 4 + row * (size.height() + 2);
                if (right) r.moveRight(plot.right() - 4);
                else r.moveLeft(plot.left() + 4);
                if (bottom) r.moveBottom(plot.bottom() - bottomRoom - offset);
                else r.moveTop(plot.top() + offset);
                if (clear(r)) return r;
            }
    // The newest data fill the plot's height: the room left of them.
    const double room = (avoid.isEmpty() ? plot.right() : avoid.left()) - 4 - (plot.left() + 4);
    if (room < size.height()) return QRectF();
    for (const int row : {0, 1, 2}) {
        const QRectF r(plot.left() + 4, plot.top() + 4 + row * (size.height() + 2), std::min(size.width(), room),
                       size.height());
        if (clear(r)) return r;
    }
    return QRectF();
}

}  // namespace

void TTrendPlot::PaintCursors(QPainter& p) const {
    const TrendPlotColours colours = TrendPlotColours::For(palette());
    const QRectF plot = PlotRect();
    const QFontMetrics metrics = fontMetrics();
    p.setClipRect(plot);
    // The placed cursors and the one that follows the pointer, with their readouts.
    for (size_t i = 0; i < placed_.size(); ++i)
        if (placed_[i]) {
            const double x = X(*placed_[i], plot);
            p.setPen(QPen(colours.text, 1));
            p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            p.drawText(QPointF(x + 3, plot.bottom() - 4), i == 0 ? QStringLiteral("A") : QStringLiteral("B"));
        }
    // The readouts: never over the newest data, the right-hand end of the trace.
    const QRectF newest = NewestData(plot);
    std::vector<QRectF> placed;
    auto box = [&](const QString& text, Qt::Alignment side) {
        const QSizeF size(metrics.horizontalAdvance(text) + 8, metrics.height() + 4);
        const QRectF area = PlaceBox(size, side == Qt::AlignRight, plot, newest, placed, metrics.height() + 2);
        if (area.isEmpty()) return;
        placed.push_back(area);
        QColor fill = colours.background;
        fill.setAlpha(225);
        p.fillRect(area, fill);
        p.setPen(colours.text);
        const bool narrowed = area.width() < size.width() - 0.5;
        p.drawText(area, Qt::AlignCenter, narrowed ? metrics.elidedText(text, Qt::ElideRight, static_cast<int>(area.width()) - 8) : text);
    };
    if (pointerMs_) {
        const double x = X(*pointerMs_, plot);
        p.setPen(QPen(colours.text, 1, Qt::DotLine));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        box(ReadoutAt(*pointerMs_), Qt::AlignLeft);
    }
    if (const QString delta = DeltaText(); !delta.isEmpty()) box(delta, Qt::AlignRight);
}

QRectF TTrendPlot::NewestData(const QRectF& plot) const {
    if (model_.lines.empty() || model_.lines.back().empty()) return QRectF();
    const std::vector<QPointF>& line = model_.lines.back();
    const double last = X(static_cast<int64_t>(line.back().x()), plot);
    const double from = last - std::max(40.0, 3.0 * fontMetrics().height());
    double left = last, top = plot.bottom(), bottom = plot.top();
    for (auto v = line.rbegin(); v != line.rend(); ++v) {
        const double x = X(static_cast<int64_t>(v->x()), plot);
        const double y = std::clamp(Y(v->y(), plot), plot.top(), plot.bottom());
        top = std::min(top, y);  // the point before the stretch too: the line from it crosses in
        bottom = std::max(bottom, y);
        left = std::max(x, from);
        if (x < from) break;
    }
    // Up to the right edge, with room for the line's width and the marks at the edge.
    return QRectF(QPointF(left - 6, top - 10), QPointF(plot.right() + 1, bottom + 10)).intersected(plot.adjusted(-1, -1, 1, 1));
}

int64_t TTrendPlot::TimeAtX(double x) const {
    const QRectF plot = PlotRect();
    const double span = static_cast<double>(model_.endMs - model_.startMs);
    return model_.startMs + static_cast<int64_t>(std::llround((x - plot.left()) / plot.width() * span));
}

std::optional<trend::TrendSample> TTrendPlot::SampleNear(int64_t timeMs) const {
    if (history_ == nullptr) return std::nullopt;
    const double columnMs = static_cast<double>(model_.endMs - model_.startMs) / Columns();
    const int64_t tolerance = std::max<int64_t>(static_cast<int64_t>(columnMs / 2), trend::GapLimitMs / 2);
    return trend::SampleAt(*history_, timeMs, tolerance);
}

QString TTrendPlot::ValueText(double value) const {
    return Number(value, decimals_) + (model_.unit.isEmpty() ? QString() : u' ' + model_.unit);
}

QString TTrendPlot::ReadoutAt(int64_t timeMs) const {
    const std::optional<trend::TrendSample> sample = SampleNear(timeMs);
    if (!sample) return QString::fromStdString(trend::LocalClockTime(timeMs)) + QStringLiteral("  ") + noDataText_;
    QString text = QString::fromStdString(trend::LocalClockTimeMs(sample->timeMs)) + QStringLiteral("  ") +
                   ValueText(static_cast<double>(sample->valuePa) * factor_) + u' ';
    for (size_t output = 0; output < 4; ++output)
        text += u' ' + QString::number(output + 1) + (sample->Lit(output) ? QChar(0x25CF) : QChar(0x25CB));
    return text;
}

void TTrendPlot::PlaceCursor(int64_t timeMs) {
    if (!placed_[0] || placed_[1]) {
        placed_ = {timeMs, std::nullopt};
    } else {
        placed_[1] = timeMs;
    }
    update();
}

void TTrendPlot::ClearCursors() {
    placed_ = {};
    update();
}

QString TTrendPlot::DeltaText() const {
    if (!placed_[0] || !placed_[1]) return QString();
    const double seconds = static_cast<double>(*placed_[1] - *placed_[0]) / 1000.0;
    QString text = QStringLiteral("\u0394t ") + Number(seconds, 3) + QStringLiteral(" s  \u0394 ");
    const auto a = SampleNear(*placed_[0]), b = SampleNear(*placed_[1]);
    if (a && b) text += ValueText((static_cast<double>(b->valuePa) - static_cast<double>(a->valuePa)) * factor_);
    else text += noDataText_;
    return text;
}

void TTrendPlot::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (dragX_ && (event->buttons() & Qt::LeftButton)) {
        if (std::abs(at.x() - *dragX_) >= 3) dragged_ = true;
        if (dragged_ && panned) {
            const int64_t by = TimeAtX(*dragX_) - TimeAtX(at.x());
            dragX_ = at.x();
            panned(by);
        }
    }
    pointerMs_ = PlotRect().contains(at) ? std::optional<int64_t>(TimeAtX(at.x())) : std::nullopt;
    update();
}

void TTrendPlot::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragX_ = event->position().x();
        dragged_ = false;
    } else if (event->button() == Qt::RightButton) {
        ClearCursors();
    }
}

void TTrendPlot::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && dragX_ && !dragged_ && PlotRect().contains(event->position()))
        PlaceCursor(TimeAtX(event->position().x()));
    dragX_.reset();
}

void TTrendPlot::wheelEvent(QWheelEvent* event) {
    const int steps = event->angleDelta().y();
    if (steps == 0 || !zoomed) return;
    zoomed(std::pow(0.8, steps / 120.0), TimeAtX(event->position().x()));
    event->accept();
}

void TTrendPlot::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    pointerMs_.reset();
    update();
}
