#pragma once
// The Find panel: a search field over the store's text index and the lines and window titles found, newest
// first, listed as the person types, each saying which it matched. It floats at the top right of its parent.
// Enter shows the first hit; choosing a hit, with the mouse, the arrow keys or F3 / Shift+F3 (step), reports
// it; Escape closes the panel. Once Enter or a click has shown a hit, the list folds away to the field and a
// line saying which hit is shown, so that the capture stays in view while F3 steps on; Down, Up or typing
// unfold it. The index is opened read-only; without one the panel says how it is built.
#include "platform/index/text_index.h"

#include <QFrame>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;

// A hit as the list shows it: date, time, what it matched ("on screen" or "window title") and the line, or
// the title with its application.
QString HitText(const textindex::Hit& hit);

class FindPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int MaxHits = 200;

    FindPanel(const QString& storeFolder, QWidget* parent);
    ~FindPanel() override;

    // Shows the panel with the field focused, opening the index if it was not open yet.
    void open();
    // The next (+1) or previous (-1) hit, wrapping; the first when none is chosen.
    void step(int direction);

    const textindex::Hit* chosenHit() const;
    QString typed() const;

    QLineEdit* FindEdit = nullptr;
    QListWidget* FindHits = nullptr;
    QLabel* FindMessage = nullptr;
    QLabel* FindStatus = nullptr; // which hit is shown, while the list is folded

signals:
    void hitChosen(const textindex::Hit& hit);
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void search(const QString& typed);
    void showNothingFound(const QString& typed, const std::optional<QString>& nearest);
    void followParent();
    void close();
    // Folds the list away (the panel shrinks to the field and the status line) or unfolds it.
    void setFolded(bool folded);
    void showStatus();
    void showChosen(int row);

    QString store_;
    std::unique_ptr<textindex::TextIndex> index_;
    std::vector<textindex::Hit> hits_;
    bool folded_ = false;
};
