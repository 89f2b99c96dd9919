#include "ui/pages/clipboard_keep.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>
#include <QString>

namespace {

bool OnWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

namespace clipboard {

void Put(QMimeData* data, QObject* keeper) {
    QGuiApplication::clipboard()->setMimeData(data);
    if (!OnWayland())
        return;
    const QMimeData* shown = QGuiApplication::clipboard()->mimeData();
    for (QMimeData* earlier : keeper->findChildren<QMimeData*>(QString(), Qt::FindDirectChildrenOnly))
        if (earlier != data && earlier != shown)
            delete earlier;
    data->setParent(keeper);
}

void PutText(const QString& text, QObject* keeper) {
    auto* data = new QMimeData;
    data->setText(text);
    Put(data, keeper);
}

void Release(QObject* keeper) {
    if (!OnWayland() || !QGuiApplication::clipboard()->ownsClipboard())
        return;
    const QMimeData* shown = QGuiApplication::clipboard()->mimeData();
    if (shown && shown->parent() == keeper)
        QGuiApplication::clipboard()->clear();
}

} // namespace clipboard
