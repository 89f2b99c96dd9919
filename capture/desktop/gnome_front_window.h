#pragma once
// The window in front on GNOME Shell: no public interface tells an ordinary program, so the package ships
// a small Shell extension (packaging/gnome-shell-extension) that the person turns on once. It serves the
// focused window's app id and title on the Shell's own bus name (Get) and signals each change (Changed);
// the reader asks once, then keeps what the signals say. Until the extension answers, the reader says
// why nothing is known, by what the shell says of the extension (gnome_extension_state.h), and offers to
// turn it on when the shell knows it (as `gnome-extensions enable` does).
#include "capture/desktop/front_window.h"

#include <QObject>

namespace capture {

class GnomeFrontWindow : public QObject, public FrontWindowReader {
    Q_OBJECT
public:
    static constexpr const char* Uuid = "qnview-front-window@example.com";
    static constexpr const char* Service = "org.gnome.Shell";
    static constexpr const char* ObjectPath = "/com/example/QnView/FrontWindow";
    static constexpr const char* Interface = "com.example.QnView.FrontWindow";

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

private:
    void ask();

    FrontWindow front_;
    bool heard_ = false;
    bool asking_ = false;
};

std::unique_ptr<FrontWindowReader> MakeGnomeFrontWindow();

} // namespace capture
