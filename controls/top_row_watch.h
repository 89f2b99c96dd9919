#pragma once
// TopRowWatch: reports the pointer reaching the top row of the screen over a window, whatever widget lies
// under it there. It watches the window's native window, which every pointer move reaches before any
// widget sees it: a frame or a panel that takes no mouse moves cannot swallow the move.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <functional>

class TopRowWatch : public QObject {
public:
    TopRowWatch(QWidget* window, std::function<void()> reached);
    ~TopRowWatch() override;
    TopRowWatch(const TopRowWatch&) = delete;
    TopRowWatch& operator=(const TopRowWatch&) = delete;

    // Starts or stops watching. The native window is looked up at each start: changing a window's flags can
    // give it a new one.
    void setActive(bool active);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    std::function<void()> reached_;
    QPointer<QWindow> watched_;
};
