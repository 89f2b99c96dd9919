#pragma once
// Lets widgets keep plain keys that the window's commands also use. A window command's key otherwise wins
// over the widget with the focus; with the guard, text fields keep the listed keys for typing and editing,
// and a widget given its own keys (a tree's arrow keys) keeps those.
#include <QHash>
#include <QList>
#include <QObject>

class QWidget;

class ShortcutGuard : public QObject {
public:
    // Watches the whole application; `textKeys` are the keys every text field keeps.
    ShortcutGuard(QObject* parent, QList<int> textKeys);

    // `widget` keeps `keys` (without modifiers other than the keypad's) while it has the focus.
    void keep(QWidget* widget, QList<int> keys);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<int> textKeys_;
    QHash<QObject*, QList<int>> kept_;
};
