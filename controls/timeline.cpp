#include "controls/timeline.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTime>
#include <algorithm>
#include <numeric>

TTimeline::TTimeline(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoMousePropagation);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(StripHeight);
}

void TTimeline::setCaptures(const std::vector<int>& times) {
    times_ = times;
    std::vector<int> order;
    for (int i = 0; i < static_cast<int>(times.size()); ++i)
        if (times[static_cast<std::size_t>(i)] >= 0)
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return times[static_cast<std::size_t>(a)] < times[static_cast<std::size_t>(b)];
    });
    seconds_.clear();
    captures_ = order;
    for (const int capture : order)
        seconds_.push_back(times[static_cast<std::size_t>(capture)]);
    span_ = core::SpanOf(seconds_);
    current_ = -1;
    dragging_ = false;
    update();
}

void TTimeline::setCurrent(int capture) {
    if (capture < 0 || capture >= static_cast<int>(times_.size()) ||
        times_[static_cast<std::size_t>(capture)] < 0)
        capture = -1;
    if (capture != current_) {
        current_ = capture;
        update();
    }
}

int TTimeline::xOf(int second) const {
    return Margin + core::PositionOf(second, span_, stripWidth());
}

int TTimeline::captureAt(int x) const {
    const auto nearest = core::NearestTime(seconds_, core::SecondAt(x - Margin, span_, stripWidth()));
    return nearest ? captures_[*nearest] : -1;
}

void TTimeline::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(20, 20, 20, 200));
    const int baseline = height() - 9;
    const QFontMetrics metrics(font());
    const QLocale locale = QLocale::system();

    // Hour ticks, and as many labels as fit without touching.
    p.setPen(QColor(150, 150, 150));
    int labelEnd = -1;
    for (int hour = span_.first; hour <= span_.last; hour += core::SecondsPerHour) {
        const int x = xOf(hour);
        p.drawLine(x, baseline - 5, x, baseline + 4);
        const QString label =
            locale.toString(QTime((hour / core::SecondsPerHour) % 24, 0), QLocale::ShortFormat);
        const int labelWidth = metrics.horizontalAdvance(label);
        const int left = std::clamp(x - labelWidth / 2, 0, std::max(0, width() - labelWidth));
        if (left > labelEnd + 6) {
            p.drawText(left, metrics.ascent() + 1, label);
            labelEnd = left + labelWidth;
        }
    }
    p.drawLine(Margin, baseline, width() - Margin, baseline);

    // A mark per capture.
    p.setPen(QColor(110, 170, 255));
    for (const int second : seconds_) {
        const int x = xOf(second);
        p.drawLine(x, baseline - 4, x, baseline);
    }

    // The handle on the capture shown.
    if (current_ >= 0) {
        const int x = xOf(times_[static_cast<std::size_t>(current_)]);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 200, 40));
        p.drawRect(x - 2, baseline - 10, 5, 16);
    }
}

void TTimeline::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    moveHandleTo(event->position().toPoint().x(), false);
}

void TTimeline::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_)
        moveHandleTo(event->position().toPoint().x(), false);
}

void TTimeline::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging_)
        return;
    dragging_ = false;
    moveHandleTo(event->position().toPoint().x(), true);
}

void TTimeline::moveHandleTo(int x, bool final) {
    const int capture = captureAt(x);
    if (capture < 0)
        return;
    const bool moved = capture != current_;
    setCurrent(capture);
    if (moved || final)
        emit captureChosen(capture, final);
}
