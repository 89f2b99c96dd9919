#include "ui/review/show_speed_menu.h"

#include "core/show_speed.h"
#include "platform/store/private_files.h"
#include "controls/named.h"

#include <QAction>
#include <QActionGroup>
#include <QLocale>
#include <QMenu>
#include <QSettings>

namespace {

// "0.25 s", "1.5 s", with the system's decimal separator.
QString PeriodCaption(int periodMs) {
    return QStringLiteral("%1 s").arg(QLocale::system().toString(periodMs / 1000.0, 'g', 3));
}

} // namespace

ShowSpeedMenu::ShowSpeedMenu(QMenu* parent)
    : QObject(parent), menu_(Named(parent->addMenu(QStringLiteral("Sp&eed")), "MSpeed")),
      items_(new QActionGroup(this)),
      period_(core::KnownPeriod(Settings().value(SettingsKey, core::DefaultShowPeriod).toInt())) {
    for (const int periodMs : core::ShowPeriods) {
        QAction* item = menu_->addAction(PeriodCaption(periodMs));
        Named(item, QByteArray("MSpeed" + QByteArray::number(periodMs)).constData());
        item->setCheckable(true);
        item->setChecked(periodMs == period_);
        item->setData(periodMs);
        items_->addAction(item);
    }
    Named(menu_->addSeparator(), "MSpeedSep");
    faster_ = Named(menu_->addAction(QStringLiteral("&Faster")), "MFaster");
    slower_ = Named(menu_->addAction(QStringLiteral("&Slower")), "MSlower");
    faster_->setShortcut(QKeySequence(Qt::Key_BracketRight));
    slower_->setShortcut(QKeySequence(Qt::Key_BracketLeft));
    connect(items_, &QActionGroup::triggered, this,
            [this](QAction* item) { setPeriod(item->data().toInt()); });
    connect(faster_, &QAction::triggered, this, [this] { setPeriod(core::FasterPeriod(period_)); });
    connect(slower_, &QAction::triggered, this, [this] { setPeriod(core::SlowerPeriod(period_)); });
}

QAction* ShowSpeedMenu::item(int periodMs) const {
    for (QAction* item : items_->actions())
        if (item->data().toInt() == periodMs)
            return item;
    return nullptr;
}

void ShowSpeedMenu::setPeriod(int periodMs) {
    QAction* chosen = item(periodMs);
    if (!chosen)
        return;
    chosen->setChecked(true);
    if (periodMs == period_)
        return;
    period_ = periodMs;
    QSettings settings = Settings();
    privatefiles::KeepSettingsPrivate(settings);
    settings.setValue(SettingsKey, period_);
    emit periodChanged(period_);
}

QSettings ShowSpeedMenu::Settings() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Korvex"),
                     QStringLiteral("qnview"));
}
