#pragma once
// The slide show's speed: the Review menu's Speed sub-menu, one radio item per period and the Faster and
// Slower commands, with the period chosen kept in the viewer's settings across runs.
#include <QObject>

class QAction;
class QActionGroup;
class QMenu;
class QSettings;

class ShowSpeedMenu : public QObject {
    Q_OBJECT
public:
    static constexpr const char* SettingsKey = "SlideShow/Period";

    // Adds the sub-menu "MSpeed" at the end of `parent` and reads the period last chosen.
    explicit ShowSpeedMenu(QMenu* parent);

    int period() const { return period_; }
    // Checks the period's item and keeps it; a period off the ladder is ignored.
    void setPeriod(int periodMs);

    QMenu* menu() const { return menu_; }
    QAction* faster() const { return faster_; }
    QAction* slower() const { return slower_; }
    QAction* item(int periodMs) const;

    // The viewer's settings file.
    static QSettings Settings();

signals:
    void periodChanged(int periodMs);

private:
    QMenu* menu_;
    QActionGroup* items_;
    QAction* faster_;
    QAction* slower_;
    int period_;
};
