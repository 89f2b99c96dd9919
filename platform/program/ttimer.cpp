#include "platform/program/ttimer.h"

TTimer::TTimer(QObject* parent, int intervalMs, bool enabled) : QObject(parent) {
    // Precise: the periods are part of the behaviour (a 50 ms step, a 1500 ms slide), not hints.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &TTimer::timeout);
    setEnabled(enabled);
}

void TTimer::setEnabled(bool on) {
    if (on == timer_.isActive())
        return; // enabling a running timer keeps its period going
    if (on)
        timer_.start();
    else
        timer_.stop();
}

void TTimer::setInterval(int ms) {
    timer_.setInterval(ms);
}
