#pragma once
// The small camera in GNOME Shell's top bar while capturing, which the package's Shell extension shows
// (packaging/gnome-shell-extension/indicator.js) once the person has turned the extension on: told the
// state on the Shell's bus name at each change and again every RetellMs (so that an extension turned on
// later, or a Shell restarted, catches up), its menu's Pause/Resume and Open Viewer heard back as signals
// from the Shell alone.
// Outside GNOME it does nothing.
#include <QObject>
#include <QString>
#include <QTimer>

namespace capture {

class ShellIndicator : public QObject {
    Q_OBJECT
public:
    static constexpr const char* Service = "org.gnome.Shell";
    static constexpr const char* ObjectPath = "/com/example/QnView/Indicator";
    static constexpr const char* Interface = "com.example.QnView.Indicator";
    static constexpr int RetellMs = 10'000;

    explicit ShellIndicator(QObject* parent = nullptr);

    // "capturing" or "paused" shows the camera, with `text` as its name; an empty state hides it.
    void show(const QString& state, const QString& text);

signals:
    void pauseToggled();
    void openViewerChosen();

private slots:
    void onPauseToggled();
    void onOpenViewer();

private:
    void send();

    bool gnome_ = false;
    QString state_, text_;
    QTimer retell_;
};

} // namespace capture
