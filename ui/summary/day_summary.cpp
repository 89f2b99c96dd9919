#include "ui/summary/day_summary.h"

#include "controls/named.h"
#include "core/one_line.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

namespace {

QString Duration(std::int64_t seconds) {
    return QString::fromStdString(core::DurationText(seconds));
}

QString AppName(const core::AppTime& t) {
    return t.app.empty() ? QObject::tr("(window not known)") : QString::fromStdString(core::OneLine(t.app));
}

} // namespace

DayChart::DayChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DayChart"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void DayChart::setTimes(std::vector<core::AppTime> times) {
    times_ = std::move(times);
    current_ = times_.empty() ? -1 : 0;
    setMinimumHeight(sizeHint().height());
    updateGeometry();
    update();
}

QSize DayChart::sizeHint() const {
    return {NameWidth + TimeWidth + 240,
            2 * Margin + RowHeight * int(std::max<std::size_t>(times_.size(), 1))};
}

QRect DayChart::barRect(int row) const {
    if (row < 0 || std::size_t(row) >= times_.size() || times_.front().seconds <= 0)
        return {};
    const int room = std::max(1, width() - NameWidth - TimeWidth - 2 * Margin);
    const int length =
        std::max(1, int(double(times_[std::size_t(row)].seconds) / double(times_.front().seconds) * room));
    return {Margin + NameWidth, Margin + row * RowHeight + 4, length, RowHeight - 8};
}

int DayChart::rowAt(QPoint at) const {
    const int row = (at.y() - Margin) / RowHeight;
    return at.y() >= Margin && row < int(times_.size()) ? row : -1;
}

void DayChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    const QFontMetrics metrics(font());
    for (int row = 0; row < int(times_.size()); ++row) {
        const core::AppTime& t = times_[std::size_t(row)];
        const QRect line(Margin, Margin + row * RowHeight, width() - 2 * Margin, RowHeight);
        if (row == current_ && hasFocus())
            p.fillRect(line, palette().alternateBase());
        p.setPen(palette().text().color());
        p.drawText(QRect(line.left(), line.top(), NameWidth - 6, RowHeight),
                   Qt::AlignVCenter | Qt::AlignRight,
                   metrics.elidedText(AppName(t), Qt::ElideMiddle, NameWidth - 6));
        const QRect bar = barRect(row);
        p.fillRect(bar, QColor::fromRgb(core::AppColour(t.app)));
        p.drawText(QRect(bar.right() + 6, line.top(), TimeWidth, RowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                   Duration(t.seconds));
    }
}

void DayChart::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (const int row = rowAt(event->position().toPoint()); row >= 0) {
        current_ = row;
        update();
        emit applicationChosen(row);
    }
}

void DayChart::keyPressEvent(QKeyEvent* event) {
    const int count = int(times_.size());
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        if (count > 0)
            current_ = std::clamp(current_ + (event->key() == Qt::Key_Down ? 1 : -1), 0, count - 1);
        update();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (current_ >= 0)
            emit applicationChosen(current_);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

DaySummary::DaySummary(QWidget* parent)
    : QDialog(parent), SummaryText(Named(new QLabel(this), "SummaryText")), Chart(new DayChart(this)),
      scroll_(Named(new QScrollArea(this), "SummaryScroll")) {
    setObjectName(QStringLiteral("DaySummary"));
    SummaryText->setWordWrap(true);
    scroll_->setWidget(Chart);
    scroll_->setWidgetResizable(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SummaryText);
    layout->addWidget(scroll_, 1);
    layout->addWidget(buttons);
    resize(560, 360);
    connect(Chart, &DayChart::applicationChosen, this, [this](int row) {
        emit applicationChosen(day_, QString::fromStdString(Chart->times()[std::size_t(row)].app));
    });
}

void DaySummary::summarise(const QString& dayName, const std::vector<std::string>& names,
                           const std::vector<std::string>& apps) {
    day_ = dayName;
    std::vector<core::AppTime> times = core::DayTimePerApplication(names, apps);
    const std::int64_t total =
        std::accumulate(times.begin(), times.end(), std::int64_t(0),
                        [](std::int64_t sum, const core::AppTime& t) { return sum + t.seconds; });
    setWindowTitle(tr("Day Summary of %1").arg(dayName));
    const bool known =
        std::any_of(times.begin(), times.end(), [](const core::AppTime& t) { return !t.app.empty(); });
    SummaryText->setText(
        times.empty() ? tr("%1 has no captures.").arg(dayName)
        : known
            ? tr("%1: %2 captured, by the application in front. Click an application to see its captures.")
                  .arg(dayName, Duration(total))
            : tr("%1: %2 captured. No application was recorded for this day's captures (the capture service "
                 "records the window in front where the desktop tells it).")
                  .arg(dayName, Duration(total)));
    Chart->setTimes(std::move(times));
    Chart->setFocus(Qt::OtherFocusReason);
}
