#include "ui/status_panels.h"

#include <QLabel>
#include <QLocale>
#include <QStatusBar>

namespace status {

QStringList PictureTexts(const QString& day, const QString& caption, int index, int count, int width,
                         int height, qint64 bytes, bool archived) {
    QString size = QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
    if (archived)
        size += QStringLiteral(" archived");
    return {QStringLiteral("%1 %2   %3 x %4   %5").arg(day, caption).arg(width).arg(height).arg(size),
            QStringLiteral("%1 of %2").arg(index + 1).arg(count), QString()};
}

QStringList LoadingTexts(int done, int count) {
    return {QStringLiteral("Loading thumbnails %1 of %2").arg(done).arg(count), QString(), QString()};
}

QStringList DayTexts(const QString& day, int count) {
    return {day, count == 1 ? QStringLiteral("1 capture") : QStringLiteral("%1 captures").arg(count),
            QString()};
}

} // namespace status

void StatusPanels::show(const QStringList& texts) {
    const QList<QLabel*> panels = bar_->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    for (int i = 0; i < panels.size(); ++i)
        panels[i]->setText(i < texts.size() ? texts[i] : QString());
}

void StatusPanels::progress(int done, int count) {
    if (done > 1 && done != count && sinceProgress_.isValid() && sinceProgress_.elapsed() < ProgressMs)
        return;
    sinceProgress_.start();
    show(status::LoadingTexts(done, count));
}
