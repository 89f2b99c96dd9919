#include "capture/desktop/wayland_idle_notifier.h"

#include "ext-idle-notify-v1-client-protocol.h"
#include "org-kde-kwin-idle-client-protocol.h"

#include <QSocketNotifier>
#include <cstring>
#include <wayland-client.h>

namespace capture {

namespace {

WaylandIdleNotifier* Self(void* data) {
    return static_cast<WaylandIdleNotifier*>(data);
}

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t /*version*/) {
    Self(data)->offerGlobal(registry, name, interface);
}

void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

constexpr wl_registry_listener RegistryListener{OnGlobal, OnGlobalRemove};

constexpr ext_idle_notification_v1_listener ExtListener{
    [](void* data, ext_idle_notification_v1*) { Self(data)->setIdled(true); },
    [](void* data, ext_idle_notification_v1*) { Self(data)->setIdled(false); },
};

constexpr org_kde_kwin_idle_timeout_listener KdeListener{
    [](void* data, org_kde_kwin_idle_timeout*) { Self(data)->setIdled(true); },
    [](void* data, org_kde_kwin_idle_timeout*) { Self(data)->setIdled(false); },
};

template <typename T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface* interface) {
    return static_cast<T*>(wl_registry_bind(registry, name, interface, 1));
}

} // namespace

WaylandIdleNotifier::WaylandIdleNotifier(qint64 markMs, QObject* parent) : QObject(parent), markMs_(markMs) {
    // A socket handed over by the compositor belongs to Qt's own connection; never take it.
    if (qEnvironmentVariableIsSet("WAYLAND_SOCKET") || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    display_ = wl_display_connect(nullptr);
    if (!display_)
        return;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &RegistryListener, this);
    if (wl_display_roundtrip(display_) < 0 || !seat_ || (!extNotifier_ && !kdeIdle_)) {
        disconnectCompositor();
        return;
    }
    watch();
}

WaylandIdleNotifier::~WaylandIdleNotifier() {
    disconnectCompositor();
}

void WaylandIdleNotifier::offerGlobal(wl_registry* registry, uint32_t name, const char* interface) {
    if (!seat_ && std::strcmp(interface, wl_seat_interface.name) == 0)
        seat_ = Bind<wl_seat>(registry, name, &wl_seat_interface);
    else if (!extNotifier_ && std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0)
        extNotifier_ = Bind<ext_idle_notifier_v1>(registry, name, &ext_idle_notifier_v1_interface);
    else if (!kdeIdle_ && std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0)
        kdeIdle_ = Bind<org_kde_kwin_idle>(registry, name, &org_kde_kwin_idle_interface);
}

// Asks for the one notification, through the standard protocol when there is one, and reads the
// compositor's events whenever it sends some.
void WaylandIdleNotifier::watch() {
    const auto mark = uint32_t(qBound<qint64>(1, markMs_, UINT32_MAX));
    if (extNotifier_) {
        extNotification_ = ext_idle_notifier_v1_get_idle_notification(extNotifier_, mark, seat_);
        ext_idle_notification_v1_add_listener(extNotification_, &ExtListener, this);
    } else {
        kdeTimeout_ = org_kde_kwin_idle_get_idle_timeout(kdeIdle_, seat_, mark);
        org_kde_kwin_idle_timeout_add_listener(kdeTimeout_, &KdeListener, this);
    }
    wl_display_flush(display_);
    readable_ = new QSocketNotifier(wl_display_get_fd(display_), QSocketNotifier::Read, this);
    connect(readable_, &QSocketNotifier::activated, this, &WaylandIdleNotifier::dispatch);
}

void WaylandIdleNotifier::dispatch() {
    // The socket is readable, so this reads without waiting; it fails once the compositor is gone.
    if (wl_display_dispatch(display_) < 0) {
        disconnectCompositor();
        return;
    }
    wl_display_flush(display_);
}

void WaylandIdleNotifier::setIdled(bool idled) {
    idled_ = idled;
    if (idled)
        sinceIdled_.start();
}

std::optional<qint64> WaylandIdleNotifier::idleMilliseconds() const {
    if (!available())
        return std::nullopt;
    return idled_ ? markMs_ + sinceIdled_.elapsed() : 0;
}

QString WaylandIdleNotifier::protocol() const {
    if (!available())
        return {};
    return QLatin1String(extNotification_ ? ext_idle_notifier_v1_interface.name : org_kde_kwin_idle_interface.name);
}

QString WaylandIdleNotifier::way() const {
    return QStringLiteral("Idle time: from the compositor (Wayland's %1)").arg(protocol());
}

void WaylandIdleNotifier::disconnectCompositor() {
    if (!display_)
        return;
    delete readable_;
    readable_ = nullptr;
    if (extNotification_)
        ext_idle_notification_v1_destroy(extNotification_);
    if (extNotifier_)
        ext_idle_notifier_v1_destroy(extNotifier_);
    if (kdeTimeout_)
        org_kde_kwin_idle_timeout_release(kdeTimeout_);
    if (kdeIdle_)
        org_kde_kwin_idle_destroy(kdeIdle_);
    if (seat_)
        wl_seat_destroy(seat_);
    if (registry_)
        wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
    display_ = nullptr;
    registry_ = nullptr;
    seat_ = nullptr;
    extNotifier_ = nullptr;
    extNotification_ = nullptr;
    kdeIdle_ = nullptr;
    kdeTimeout_ = nullptr;
    idled_ = false;
}

} // namespace capture
