#include "controls/top_row_watch.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

TopRowWatch::TopRowWatch(QWidget* window, std::function<void()> reached)
    : QObject(window), window_(window), reached_(std::move(reached)) {}

TopRowWatch::~TopRowWatch() {
    setActive(false);
}

void TopRowWatch::setActive(bool active) {
    if (watched_)
        watched_->removeEventFilter(this);
    watched_ = active ? window_->windowHandle() : nullptr;
    if (watched_)
        watched_->installEventFilter(this);
}

bool TopRowWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watched_ && event->type() == QEvent::MouseMove) {
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        const QScreen* screen = QGuiApplication::screenAt(global);
        if (screen && global.y() == screen->geometry().top())
            reached_();
    }
    return false;
}
