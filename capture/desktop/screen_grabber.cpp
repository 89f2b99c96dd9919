#include "capture/desktop/screen_grabber.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <algorithm>

namespace capture {

namespace {

// Platforms that draw into memory only: there is no screen to read, and a grab gives black frames. A
// Wayland compositor gives no client the screen either (that session reads it through the portal).
bool hasNoRealScreen() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal") ||
           platform == QLatin1String("wayland");
}

// The desktop's bounds in device pixels, at the largest pixel ratio among the screens.
qreal largestPixelRatio(const QList<QScreen*>& screens) {
    qreal ratio = 1;
    for (const QScreen* screen : screens)
        ratio = std::max(ratio, screen->devicePixelRatio());
    return ratio;
}

GrabResult unreadable() {
    return {{},
            QStringLiteral("The screen cannot be read on the \"%1\" platform")
                .arg(QGuiApplication::platformName())};
}

// Paints each screen's grab at its place on one canvas covering the whole desktop.
GrabResult composeScreens(const QList<QScreen*>& screens) {
    QRect desktop;
    for (const QScreen* screen : screens)
        desktop = desktop.united(screen->geometry());
    const qreal ratio = largestPixelRatio(screens);
    QImage canvas(desktop.size() * ratio, QImage::Format_RGB32);
    if (canvas.isNull())
        return {{},
                QStringLiteral("Not enough memory for a %1 x %2 capture")
                    .arg(desktop.width() * ratio)
                    .arg(desktop.height() * ratio)};
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    for (QScreen* screen : screens) {
        const QImage part = screen->grabWindow(0).toImage();
        if (part.isNull())
            return unreadable();
        const QRect place = screen->geometry().translated(-desktop.topLeft());
        painter.drawImage(QRectF(QPointF(place.topLeft()) * ratio, QSizeF(place.size()) * ratio), part);
    }
    return {canvas, {}};
}

} // namespace

QString WhyScreenCannotBeRead() {
    if (hasNoRealScreen() || QGuiApplication::screens().isEmpty())
        return QStringLiteral("There is no screen to capture on the \"%1\" platform")
            .arg(QGuiApplication::platformName());
    return {};
}

GrabResult GrabDesktop() {
    if (const QString why = WhyScreenCannotBeRead(); !why.isEmpty())
        return {{}, why};
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() > 1)
        return composeScreens(screens);
    QImage image = screens.front()->grabWindow(0).toImage();
    if (image.isNull())
        return unreadable();
    return {image, {}};
}

} // namespace capture
