#pragma once
// TTimeline: a day's captures along a strip laid out by time of day. Hours are marked and labelled in the
// system's time format (idle hours show as gaps), every capture has a mark, and a handle sits on the one
// shown. Pressing moves the handle to the capture nearest the pointer and dragging moves it on, reporting
// each capture passed over; the release reports the capture chosen.
#include "core/timeline.h"

#include <QWidget>
#include <vector>

class TTimeline : public QWidget {
    Q_OBJECT
public:
    static constexpr int StripHeight = 34;

    explicit TTimeline(QWidget* parent = nullptr);

    // The day's captures in the day's order: capture i taken at times[i] seconds past midnight, or at -1
    // when its time is not known (it has no mark). Clears the handle.
    void setCaptures(const std::vector<int>& times);
    // Puts the handle on capture `capture` of the day; -1 (or a capture without a time) hides it.
    void setCurrent(int capture);
    int current() const { return current_; }
    bool dragging() const { return dragging_; }
    core::TimeSpan span() const { return span_; }

    // The x coordinate of time `second` in the widget, and the capture nearest to x (-1 when none).
    int xOf(int second) const;
    int captureAt(int x) const;

signals:
    // A capture passed over while dragging (`final` false), or the capture chosen at the release (true).
    void captureChosen(int capture, bool final);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static constexpr int Margin = 10;
    int stripWidth() const { return width() - 2 * Margin; }
    void moveHandleTo(int x, bool final);

    std::vector<int> times_;    // by capture, -1 when unknown
    std::vector<int> seconds_;  // the known times, ascending
    std::vector<int> captures_; // the capture of each of seconds_
    core::TimeSpan span_;
    int current_ = -1;
    bool dragging_ = false;
};
