#pragma once
// TTimer: a QTimer with an Enabled switch. Enabling a running timer, or disabling a stopped one, changes
// nothing: the period is never restarted by it.
#include <QObject>
#include <QTimer>

class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject* parent = nullptr, int intervalMs = 1000, bool enabled = true);

    bool enabled() const { return timer_.isActive(); }
    void setEnabled(bool on);
    int interval() const { return timer_.interval(); }
    void setInterval(int ms); // like QTimer: a running timer restarts with the new period

signals:
    void timeout();

private:
    QTimer timer_;
};
