#include "controls/timeline.h"

#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTime>
#include <QToolTip>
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
    apps_.clear();
    layOutStretches();
    update();
}

void TTimeline::setApplications(const std::vector<std::string>& apps) {
    apps_ = apps;
    layOutStretches();
    update();
}

void TTimeline::setCaption(const QString& caption) {
    if (caption != caption_) {
        caption_ = caption;
        update();
    }
}

// The stretches of consecutive captures in one application, each capture standing for its duration; none
// when no capture's application is known.
void TTimeline::layOutStretches() {
    stretches_.clear();
    appTimes_.clear();
    if (std::none_of(apps_.begin(), apps_.end(), [](const std::string& a) { return !a.empty(); }))
        return;
    const std::vector<int> durations = core::CaptureDurations(seconds_);
    std::vector<std::string> apps;
    for (std::size_t i = 0; i < seconds_.size(); ++i) {
        const std::size_t capture = static_cast<std::size_t>(captures_[i]);
        const std::string& app = capture < apps_.size() ? apps_[capture] : std::string();
        apps.push_back(app);
        const int end = seconds_[i] + durations[i];
        if (!stretches_.empty() && stretches_.back().app == app && stretches_.back().end == seconds_[i])
            stretches_.back().end = end;
        else if (durations[i] > 0)
            stretches_.push_back({seconds_[i], end, app});
    }
    appTimes_ = core::TimePerApplication(seconds_, apps);
}

std::optional<QColor> TTimeline::stretchColourAt(int x) const {
    // The stretch whose band covers pixel x, as painted: a stretch is at least one pixel wide.
    for (const Stretch& s : stretches_) {
        const int left = xOf(s.first), right = std::max(xOf(s.end), left + 1);
        if (x >= left && x < right)
            return QColor::fromRgb(core::AppColour(s.app));
    }
    return std::nullopt;
}

namespace {

QString Duration(std::int64_t seconds) {
    return QString::fromStdString(core::DurationText(seconds));
}

} // namespace

QString TTimeline::legend() const {
    QString html;
    for (const core::AppTime& t : appTimes_)
        html +=
            QStringLiteral("<div><span style=\"color:%1\">&#9632;</span> %2 &nbsp; %3</div>")
                .arg(QColor::fromRgb(core::AppColour(t.app)).name(),
                     t.app.empty() ? tr("window not known") : QString::fromStdString(t.app).toHtmlEscaped(),
                     Duration(t.seconds));
    return html;
}

bool TTimeline::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const QString text = legend();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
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

    // The caption of the capture shown, cut to the width.
    p.setPen(QColor(235, 235, 235));
    p.drawText(Margin, metrics.ascent() + 1, metrics.elidedText(caption_, Qt::ElideRight, stripWidth()));
    paintStretches(p, baseline);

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
            p.drawText(left, CaptionHeight + metrics.ascent() + 1, label);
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

    paintSelectedStretch(p);

    // The handle on the capture shown.
    if (current_ >= 0) {
        const int x = xOf(times_[static_cast<std::size_t>(current_)]);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 200, 40));
        p.drawRect(x - 2, baseline - 10, 5, 16);
    }
}

// Each stretch as a band just below the baseline, in its application's colour.
void TTimeline::paintStretches(QPainter& p, int baseline) const {
    for (const Stretch& s : stretches_) {
        const int left = xOf(s.first), right = std::max(xOf(s.end), left + 1);
        p.fillRect(left, baseline + 1, right - left, StretchHeight, QColor::fromRgb(core::AppColour(s.app)));
    }
}

void TTimeline::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (event->modifiers() & Qt::ShiftModifier) {
        startStretch(event->position().toPoint().x());
        return;
    }
    clearStretch();
    dragging_ = true;
    moveHandleTo(event->position().toPoint().x(), false);
}

void TTimeline::mouseMoveEvent(QMouseEvent* event) {
    if (selecting_)
        extendStretch(event->position().toPoint().x());
    else if (dragging_)
        moveHandleTo(event->position().toPoint().x(), false);
}

void TTimeline::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && selecting_) {
        endStretch(event->position().toPoint().x());
        return;
    }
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

// ---- A selected stretch ---------------------------------------------------------------------------

int TTimeline::secondAt(int x) const {
    return core::SecondAt(x - Margin, span_, stripWidth());
}

void TTimeline::startStretch(int x) {
    selecting_ = true;
    band_.emplace(secondAt(x), secondAt(x));
    update();
}

void TTimeline::extendStretch(int x) {
    band_->second = secondAt(x);
    update();
}

// A stretch with no capture inside is not kept.
void TTimeline::endStretch(int x) {
    extendStretch(x);
    selecting_ = false;
    if (!stretchCaptureTimes())
        band_.reset();
    update();
    emit stretchChanged();
}

void TTimeline::clearStretch() {
    if (!band_ && !selecting_)
        return;
    band_.reset();
    selecting_ = false;
    update();
    emit stretchChanged();
}

std::optional<std::pair<int, int>> TTimeline::stretch() const {
    if (!band_)
        return std::nullopt;
    return std::minmax(band_->first, band_->second);
}

std::optional<std::pair<int, int>> TTimeline::stretchCaptureTimes() const {
    if (!band_)
        return std::nullopt;
    const int width = stripWidth();
    const auto run = core::TimesBetween(seconds_, span_, width, core::PositionOf(band_->first, span_, width),
                                        core::PositionOf(band_->second, span_, width));
    if (!run)
        return std::nullopt;
    return std::pair(seconds_[run->first], seconds_[run->last]);
}

// The stretch as a translucent band over the strip below the caption, edged on both sides.
void TTimeline::paintSelectedStretch(QPainter& p) const {
    const std::optional<std::pair<int, int>> ends = stretch();
    if (!ends)
        return;
    const int left = xOf(ends->first), right = std::max(xOf(ends->second), left + 1);
    const QRect band(left, CaptionHeight, right - left, height() - CaptionHeight);
    p.fillRect(band, QColor(110, 170, 255, 70));
    p.setPen(QColor(150, 200, 255));
    p.drawLine(band.topLeft(), band.bottomLeft());
    p.drawLine(band.topRight(), band.bottomRight());
}
