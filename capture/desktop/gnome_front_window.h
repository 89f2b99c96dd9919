#pragma once
// The window in front on GNOME Shell: no public interface tells an ordinary program, so the package ships
// a small Shell extension (packaging/gnome-shell-extension) that the person turns on once. The extension
// tells only the capture service, the program that owns CaptureService on the bus: it answers Get (the
// focused window's app id and title) to that name's owner alone and sends each change (Changed) to it
// alone, and says Stopped when it is turned off. The reader owns that name, asks once, then keeps what the
// signals say. Until the extension answers, the reader says why nothing is known, by what the shell says
// of the extension (gnome_extension_state.h), and offers to turn it on when the shell knows it (as
// `gnome-extensions enable` does). Once known, the window in front is unknown again while the
// extension is off or GNOME Shell restarts, until the extension tells it anew.
#include "capture/desktop/front_window.h"

#include <QObject>

class QDBusServiceWatcher;

namespace capture {

class GnomeFrontWindow : public QObject, public FrontWindowReader {
    Q_OBJECT
public:
    static constexpr const char* Uuid = "qnview-front-window@example.com";
    static constexpr const char* Service = "org.gnome.Shell";
    static constexpr const char* ObjectPath = "/com/example/QnView/FrontWindow";
    static constexpr const char* Interface = "com.example.QnView.FrontWindow";
    // The name the extension tells the window in front to; this reader owns it.
    static constexpr const char* CaptureService = "com.example.QnView.Capture";

    GnomeFrontWindow();

    QString way() const override {
        return QStringLiteral("Window in front: from QnView's GNOME Shell extension");
    }
    QString unavailable() const override;
    FrontWindow current() override;
    QString turnOnOffer() const override;
    QString turnOn() override;

private slots:
    void changed(const QString& app, const QString& title);
    void stopped();

private:
    void ask();
    void lost(const char* why);

    FrontWindow front_;
    QDBusServiceWatcher* shell_ = nullptr;
    bool named_ = false; // this program owns CaptureService
    bool heard_ = false; // the extension has told the window in front once
    bool live_ = false;  // and is telling it now
    bool asking_ = false;
};

std::unique_ptr<FrontWindowReader> MakeGnomeFrontWindow();

} // namespace capture
