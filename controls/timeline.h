#pragma once
// TTimeline: a day's captures along a strip laid out by time of day. Hours are marked and labelled in the
// system's time format (idle hours show as gaps), every capture has a mark, and a handle sits on the one
// shown. Along the baseline each capture's stretch (the time it stands for, see core/app_time.h) is coloured
// by the application in front; hovering shows the day's applications with their colours and times as a
// tooltip. A caption line above names the capture shown (its time and window). Pressing moves the handle to
// the capture nearest the pointer and dragging moves it on, reporting each capture passed over; the release
// reports the capture chosen. A press with Shift held starts a stretch instead: dragging across the strip
// selects the stretch between the press and the pointer, drawn as a translucent band and kept (through new
// captures of the day and resizes) until a plain press or clearStretch(); the handle stays where it is.
#include "core/app_time.h"
#include "core/timeline.h"

#include <QColor>
#include <QWidget>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QPainter;

class TTimeline : public QWidget {
    Q_OBJECT
public:
    static constexpr int CaptionHeight = 16;
    static constexpr int StripHeight = 34 + CaptionHeight;
    static constexpr int StretchHeight = 5; // the application band below the baseline

    explicit TTimeline(QWidget* parent = nullptr);

    // The day's captures in the day's order: capture i taken at times[i] seconds past midnight, or at -1
    // when its time is not known (it has no mark). Clears the handle; a stretch selected stays.
    void setCaptures(const std::vector<int>& times);
    // The application of each capture, in the day's order as setCaptures; empty when not known. Kept until
    // the next setCaptures or setApplications.
    void setApplications(const std::vector<std::string>& apps);
    // The line above the strip, naming the capture shown.
    void setCaption(const QString& caption);
    QString caption() const { return caption_; }
    // The colour the band is drawn in at x (none where no stretch is), and the tooltip's legend: each
    // application of the day, longest first, with its colour and time.
    std::optional<QColor> stretchColourAt(int x) const;
    QString legend() const;
    // Puts the handle on capture `capture` of the day; -1 (or a capture without a time) hides it.
    void setCurrent(int capture);
    int current() const { return current_; }
    int captureCount() const { return static_cast<int>(times_.size()); }
    bool dragging() const { return dragging_ || selecting_; } // the handle or a stretch under way
    core::TimeSpan span() const { return span_; }

    // The x coordinate of time `second` in the widget, and the capture nearest to x (-1 when none).
    int xOf(int second) const;
    int captureAt(int x) const;

    // The stretch selected, as the times of day its ends stand for (first <= last); nothing when none.
    std::optional<std::pair<int, int>> stretch() const;
    // The times of the first and the last capture inside the stretch selected; nothing when there is no
    // stretch or no capture inside it.
    std::optional<std::pair<int, int>> stretchCaptureTimes() const;
    void clearStretch();

signals:
    // A capture passed over while dragging (`final` false), or the capture chosen at the release (true).
    void captureChosen(int capture, bool final);
    // A stretch was selected (at the release of its drag) or cleared.
    void stretchChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static constexpr int Margin = 10;
    int stripWidth() const { return width() - 2 * Margin; }
    void moveHandleTo(int x, bool final);
    void layOutStretches();
    void paintStretches(QPainter& p, int baseline) const;
    void paintSelectedStretch(QPainter& p) const;
    int secondAt(int x) const;
    void startStretch(int x);
    void extendStretch(int x);
    void endStretch(int x);

    // A run of captures in one application, from `first` to `end` seconds of the day.
    struct Stretch {
        int first = 0, end = 0;
        std::string app;
    };

    std::vector<int> times_;        // by capture, -1 when unknown
    std::vector<int> seconds_;      // the known times, ascending
    std::vector<int> captures_;     // the capture of each of seconds_
    std::vector<std::string> apps_; // by capture
    std::vector<Stretch> stretches_;
    std::vector<core::AppTime> appTimes_;
    QString caption_;
    core::TimeSpan span_;
    int current_ = -1;
    bool dragging_ = false;
    // The selected stretch's ends as times of day, in the order dragged; set while selecting and after.
    std::optional<std::pair<int, int>> band_;
    bool selecting_ = false;
};
