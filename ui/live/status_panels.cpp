#include "ui/live/status_panels.h"

#include "core/caption.h"
#include "controls/named.h"
#include "platform/link/capture_pause.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>
#include <QStatusBar>
#include <QTimeZone>
#include <memory>
#include <utility>

namespace status {

QStringList PictureTexts(const QString& day, const QString& caption, int index, int count, int width,
                         int height, qint64 bytes, bool archived, const QString& window) {
    QString size = QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
    if (archived)
        size += QStringLiteral(" archived");
    return {QStringLiteral("%1 %2   %3 x %4   %5").arg(day, caption).arg(width).arg(height).arg(size),
            QStringLiteral("%1 of %2").arg(index + 1).arg(count), QString(), window};
}

QStringList LoadingTexts(int done, int count) {
    return {QStringLiteral("Loading thumbnails %1 of %2").arg(done).arg(count), QString(), QString()};
}

QStringList DayTexts(const QString& day, int count, const QString& damage) {
    return {day, QString::fromStdString(core::CapturesCounted(count)), damage};
}

namespace {

// "14:32" within a day of `now`, else with its date.
QString TimeOfDay(std::int64_t seconds, const QDateTime& now) {
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds, now.timeZone());
    return time.toString(qAbs(time.secsTo(now)) < 24 * 60 * 60 ? QStringLiteral("HH:mm")
                                                                : QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

QString CaptureServiceText(const core::link::ServiceStatus& status, const QDateTime& now) {
    using core::link::ServiceState;
    switch (status.state) {
    case ServiceState::Capturing: {
        QString text = QStringLiteral("Capturing");
        if (!status.way.empty())
            text += QStringLiteral(" (%1)").arg(QString::fromStdString(status.way));
        if (status.lastCapture)
            text += QStringLiteral(", last at %1").arg(TimeOfDay(*status.lastCapture, now));
        return text;
    }
    case ServiceState::Paused:
        return PausedText(status.pausedUntil ? QDateTime::fromSecsSinceEpoch(*status.pausedUntil, now.timeZone())
                                             : QDateTime(),
                          now);
    case ServiceState::Idle:
        return QStringLiteral("Not capturing while you are away");
    case ServiceState::Failing:
        return QStringLiteral("Not capturing: %1").arg(QString::fromStdString(status.reason));
    case ServiceState::Locked:
        return QString::fromLatin1(LockedText);
    case ServiceState::Waiting:
        return status.reason.empty() ? QString::fromUtf8(WaitingText) : QString::fromStdString(status.reason);
    case ServiceState::Unchanged:
        if (!status.lastCapture)
            return QStringLiteral("Screen unchanged");
        return UnchangedText(QDateTime::fromSecsSinceEpoch(*status.lastCapture, now.timeZone()), now);
    }
    return {};
}

QString UnreachableServiceText(bool noService) {
    return noService ? QStringLiteral("Capture service not running")
                     : QStringLiteral("Capture service not answering");
}

} // namespace status

void StatusPanels::show(const QStringList& texts) {
    const QList<QLabel*> panels = bar_->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    for (int i = 0; i < panels.size(); ++i)
        panels[i]->setText(i < texts.size() ? texts[i] : QString());
}

void StatusPanels::progress(int done, int count) {
    if (done > 1 && done != count && sinceProgress_.isValid() && sinceProgress_.elapsed() < ProgressMs)
        return;
    sinceProgress_.start();
    show(status::LoadingTexts(done, count));
}

// In a frame of its own, as the capture service's section: the panels' writer fills the bar's own labels.
StoreSpaceSection::StoreSpaceSection(QStatusBar* bar, const QString& storeFolder)
    : QObject(bar), store_(storeFolder) {
    auto* frame = Named(new QFrame(bar), "StoreSpaceSection");
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    text_ = Named(new QLabel(frame), "StoreSpace");
    text_->setToolTip(QStringLiteral("The room the screen log takes, and what is left on its disk"));
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->addWidget(text_);
    bar->addPermanentWidget(frame);
    free_.setInterval(FreeSpaceMs);
    connect(&free_, &QTimer::timeout, this, &StoreSpaceSection::show);
    free_.start();
    show();
    refresh();
}

void StoreSpaceSection::changed(bool store, const QStringList& days) {
    if (measuring_) {
        pendingStore_ = pendingStore_ || store;
        pendingDays_ << days;
        return;
    }
    if (known_ && (store || !days.isEmpty()))
        sizes_.refresh(store_, days);
    show();
}

void StoreSpaceSection::refresh() {
    if (std::exchange(measuring_, true)) {
        again_ = true;
        return;
    }
    QThreadPool::globalInstance()->start([self = QPointer<StoreSpaceSection>(this), store = store_] {
        auto sizes = std::make_shared<storespace::StoreSizes>();
        sizes->refresh(store);
        QMetaObject::invokeMethod(qApp, [self, sizes] {
            if (self)
                self->measured(*sizes);
        });
    });
}

// A whole measure is done: what changed meanwhile is added up again on it.
void StoreSpaceSection::measured(const storespace::StoreSizes& sizes) {
    measuring_ = false;
    sizes_ = sizes;
    known_ = true;
    if (std::exchange(again_, false)) {
        refresh();
        return;
    }
    if (std::exchange(pendingStore_, false) || !pendingDays_.isEmpty())
        sizes_.refresh(store_, std::exchange(pendingDays_, {}));
    show();
}

void StoreSpaceSection::show() {
    text_->setText(storespace::SpaceText(known_ ? sizes_.totalBytes() : -1, sizes_.dayCount(),
                                         storespace::DiskSpaceOf(store_)));
}
