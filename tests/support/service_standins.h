#pragma once
// Stand-ins of the desktop for tests of the capture service: a screen of one colour with one window
// handed over at once with no idle time, and a desktop that names the same window in front every time.
#include "capture/desktop/display_system.h"
#include "capture/desktop/front_window.h"

#include <QImage>
#include <QPainter>
#include <optional>
#include <utility>

class OneColourDisplay : public capture::DisplaySystem {
public:
    QString name() const override { return QStringLiteral("test"); }
    QString captureWay() const override { return name(); }
    QString captureProblem() const override { return {}; }
    void takePicture(PictureTaken done) override {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QPainter(&image).fillRect(8, 8, 20, 12, Qt::white); // a window: a blank screen is not stored
        done({image, {}, {}});
    }
    void idleTime(IdleKnown done) override { done(std::nullopt); }
    QString idleWay() const override { return {}; }
};

class SameFrontWindow : public capture::FrontWindowReader {
public:
    explicit SameFrontWindow(capture::FrontWindow window) : window_(std::move(window)) {}
    QString way() const override { return QStringLiteral("test"); }
    QString unavailable() const override { return {}; }
    capture::FrontWindow current() override { return window_; }

private:
    capture::FrontWindow window_;
};
