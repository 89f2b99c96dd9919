#include "ui/pages/thumbnail_fill.h"

#include "core/caption.h"
#include "core/dirsearch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>

DayFiles SearchDayFolder(const std::string& dir) {
    DayFiles files;
    for (const std::string& name : core::ListCaptureEntries(dir)) {
        files.paths.push_back(dir + "/" + name);
        files.captions.push_back(core::CaptionOf(name));
    }
    return files;
}

std::string FillErrors::text() const {
    std::vector<std::pair<std::size_t, std::string>> sorted = messages_;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    for (std::size_t i = 0; i < sorted.size() && i < MaxListed; ++i)
        text += (i ? "\n" : "") + sorted[i].second;
    if (messages_.size() > MaxListed)
        text += "\n(" + std::to_string(messages_.size() - MaxListed) + " more files could not be shown)";
    return text;
}

FramePacing::FramePacing(QWidget* window) : window_(window) {
    held_.setSingleShot(true);
    connect(&held_, &QTimer::timeout, this, [this] { catchUp(); });
    window_->installEventFilter(this);
}

FramePacing::~FramePacing() {
    if (!window_)
        return;
    window_->removeEventFilter(this);
    if (held_.isActive())
        catchUp();
}

void FramePacing::catchUp() {
    if (window_)
        QCoreApplication::postEvent(window_, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

bool FramePacing::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || event->type() != QEvent::UpdateRequest)
        return false;
    if (!sinceRepaint_.isValid() || sinceRepaint_.elapsed() >= FrameMs) {
        sinceRepaint_.restart();
        return false;
    }
    if (!held_.isActive())
        held_.start(int(FrameMs - sinceRepaint_.elapsed()));
    return true;
}
