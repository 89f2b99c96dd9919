#pragma once
// The user's idle time from the Wayland compositor itself, through its idle protocol: the standard
// ext_idle_notifier_v1 (KWin, newer wlroots) or else KDE's older org_kde_kwin_idle (KWin, wlroots 0.15 as in
// sway 1.7). GNOME's mutter offers neither; the caller then asks the desktop's D-Bus services instead.
//
// Both protocols tell "no input for T milliseconds" and "input again", not a time. So one notification is
// asked for, with T = the mark (a minute): once it has fired, the idle time is exactly the mark plus the time
// since it fired; before that it is under the mark and told as 0. The service's idle threshold is a whole
// number of minutes, so every threshold is at or past the mark and is judged on an exact time. The count
// starts when this object connects: a person idle before the service started counts from then. The
// compositor holds the notification back while a program inhibits idling (a film playing), as for its own
// screen blanking.
//
// The connection is this object's own (not the one Qt draws windows through), so it works whatever Qt's
// platform is; its events are read on the event loop. A lost connection makes it unavailable for good.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <optional>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct ext_idle_notifier_v1;
struct ext_idle_notification_v1;
struct org_kde_kwin_idle;
struct org_kde_kwin_idle_timeout;
class QSocketNotifier;

namespace capture {

class WaylandIdleNotifier : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 DefaultMarkMs = 60'000;

    // Connects to the compositor of WAYLAND_DISPLAY and asks for a notification after `markMs` without input.
    explicit WaylandIdleNotifier(qint64 markMs = DefaultMarkMs, QObject* parent = nullptr);
    ~WaylandIdleNotifier() override;
    WaylandIdleNotifier(const WaylandIdleNotifier&) = delete;
    WaylandIdleNotifier& operator=(const WaylandIdleNotifier&) = delete;

    // Whether the compositor offers an idle protocol and the connection holds.
    bool available() const { return display_ != nullptr; }
    // Milliseconds since the last input (0 while under the mark), or nothing when not available.
    std::optional<qint64> idleMilliseconds() const;
    // The protocol in use ("ext_idle_notifier_v1", "org_kde_kwin_idle"), or empty when not available.
    QString protocol() const;
    // How idle time is known, for the settings window.
    QString way() const;

    // Called by the protocols' listeners.
    void setIdled(bool idled);
    void offerGlobal(wl_registry* registry, uint32_t name, const char* interface);

private:
    void watch();
    void dispatch();
    void disconnectCompositor();

    qint64 markMs_;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    ext_idle_notifier_v1* extNotifier_ = nullptr;
    ext_idle_notification_v1* extNotification_ = nullptr;
    org_kde_kwin_idle* kdeIdle_ = nullptr;
    org_kde_kwin_idle_timeout* kdeTimeout_ = nullptr;
    QSocketNotifier* readable_ = nullptr;
    bool idled_ = false;
    QElapsedTimer sinceIdled_;
};

} // namespace capture
