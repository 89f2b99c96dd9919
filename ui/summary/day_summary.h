#pragma once
// The day summary (Review ▸ Day Summary…): the time spent in each application over one day, as a bar chart
// drawn with QPainter, longest first, each bar in the application's colour with its time beside it. The
// time of each capture is counted by the rule in core/app_time.h: nothing while capturing was paused, the
// person away or the session locked. Clicking an application's row, or Enter on the row chosen with the
// arrow keys (the first to begin with), reports it.
#include "core/app_time.h"

#include <QDialog>
#include <QWidget>
#include <vector>

class QLabel;
class QScrollArea;

class DayChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int RowHeight = 24, NameWidth = 180, TimeWidth = 90, Margin = 8;

    explicit DayChart(QWidget* parent = nullptr);
    void setTimes(std::vector<core::AppTime> times);
    const std::vector<core::AppTime>& times() const { return times_; }
    // The bar of row `row`, and the row at a point (-1 when none).
    QRect barRect(int row) const;
    int rowAt(QPoint at) const;
    int currentRow() const { return current_; }
    QSize sizeHint() const override;

signals:
    void applicationChosen(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<core::AppTime> times_;
    int current_ = -1;
};

class DaySummary : public QDialog {
    Q_OBJECT
public:
    explicit DaySummary(QWidget* parent = nullptr);
    // Shows the summary of the day `dayName`, over its captures named by file with their applications.
    void summarise(const QString& dayName, const std::vector<std::string>& names,
                   const std::vector<std::string>& apps);
    QString day() const { return day_; }

    QLabel* SummaryText = nullptr;
    DayChart* Chart = nullptr;

signals:
    // An application's row was clicked: its name, empty for the captures whose window is not known.
    void applicationChosen(const QString& day, const QString& app);

private:
    QScrollArea* scroll_ = nullptr;
    QString day_;
};
