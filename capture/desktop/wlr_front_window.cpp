#include "capture/desktop/wlr_front_window.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cstring>
#include <poll.h>
#include <vector>
#include <wayland-client.h>

namespace capture {

namespace {

// The protocol version this reader knows; later ones only add what it does not use.
constexpr uint32_t KnownVersion = 3;

class WlrFrontWindow : public FrontWindowReader {
public:
    explicit WlrFrontWindow(wl_display* display) : display_(display) {}
    ~WlrFrontWindow() override;

    // Binds the manager and takes in the toplevels open now; false when the compositor has no manager.
    bool start();

    QString way() const override {
        return QStringLiteral("Window in front: from the compositor (wlroots foreign toplevel protocol)");
    }
    QString unavailable() const override { return lost_; }
    // Once the compositor stopped telling, the window in front is unknown; a title longer than the bound
    // makes it unknown too.
    FrontWindow current() override {
        pump();
        if (!lost_.isEmpty())
            return UnknownWindow(DesktopRestartedText);
        return front_ ? ReportedWindow(front_->window.app, front_->window.title) : FrontWindow{};
    }

private:
    struct Toplevel {
        WlrFrontWindow* owner;
        zwlr_foreign_toplevel_handle_v1* handle;
        FrontWindow window;
        bool activated = false;
    };

    static const wl_registry_listener registryListener;
    static const zwlr_foreign_toplevel_manager_v1_listener managerListener;
    static const zwlr_foreign_toplevel_handle_v1_listener toplevelListener;

    void pump();
    void connectionLost();
    void added(zwlr_foreign_toplevel_handle_v1* handle);
    void settled(Toplevel* toplevel);
    void closed(Toplevel* toplevel);
    static bool activatedIn(const wl_array* states);

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<std::unique_ptr<Toplevel>> toplevels_;
    Toplevel* front_ = nullptr;
    QString lost_;
};

const wl_registry_listener WlrFrontWindow::registryListener = {
    .global =
        [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
            auto* self = static_cast<WlrFrontWindow*>(data);
            if (self->manager_ || std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) != 0)
                return;
            self->manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
                registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, KnownVersion)));
            zwlr_foreign_toplevel_manager_v1_add_listener(self->manager_, &managerListener, self);
        },
    .global_remove = [](void*, wl_registry*, uint32_t) {},
};

const zwlr_foreign_toplevel_manager_v1_listener WlrFrontWindow::managerListener = {
    .toplevel = [](void* data, zwlr_foreign_toplevel_manager_v1*,
                   zwlr_foreign_toplevel_handle_v1* handle) { static_cast<WlrFrontWindow*>(data)->added(handle); },
    .finished =
        [](void* data, zwlr_foreign_toplevel_manager_v1* manager) {
            auto* self = static_cast<WlrFrontWindow*>(data);
            zwlr_foreign_toplevel_manager_v1_destroy(manager);
            self->manager_ = nullptr;
            self->front_ = nullptr;
            self->lost_ = QStringLiteral("Windows cannot be kept out of the log any more: the compositor stopped "
                                         "telling which window is in front.");
        },
};

// Titles, app ids and states take effect together at "done".
const zwlr_foreign_toplevel_handle_v1_listener WlrFrontWindow::toplevelListener = {
    .title = [](void* data, zwlr_foreign_toplevel_handle_v1*,
                const char* title) { static_cast<Toplevel*>(data)->window.title = QString::fromUtf8(title); },
    .app_id = [](void* data, zwlr_foreign_toplevel_handle_v1*,
                 const char* appId) { static_cast<Toplevel*>(data)->window.app = QString::fromUtf8(appId); },
    .output_enter = [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
    .output_leave = [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
    .state = [](void* data, zwlr_foreign_toplevel_handle_v1*,
                wl_array* states) { static_cast<Toplevel*>(data)->activated = activatedIn(states); },
    .done =
        [](void* data, zwlr_foreign_toplevel_handle_v1*) {
            auto* toplevel = static_cast<Toplevel*>(data);
            toplevel->owner->settled(toplevel);
        },
    .closed =
        [](void* data, zwlr_foreign_toplevel_handle_v1*) {
            auto* toplevel = static_cast<Toplevel*>(data);
            toplevel->owner->closed(toplevel);
        },
    .parent = [](void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {},
};

WlrFrontWindow::~WlrFrontWindow() {
    notifier_.reset();
    for (const auto& toplevel : toplevels_)
        zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
    if (manager_) {
        zwlr_foreign_toplevel_manager_v1_stop(manager_);
        zwlr_foreign_toplevel_manager_v1_destroy(manager_);
    }
    if (registry_)
        wl_registry_destroy(registry_);
    wl_display_flush(display_);
    wl_display_disconnect(display_);
}

bool WlrFrontWindow::start() {
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registryListener, this);
    // The first round trip brings the globals, the second the toplevels open now.
    if (wl_display_roundtrip(display_) < 0 || !manager_ || wl_display_roundtrip(display_) < 0)
        return false;
    notifier_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { pump(); });
    return true;
}

// Handles whatever the compositor has sent, without waiting for more.
void WlrFrontWindow::pump() {
    if (!notifier_)
        return; // not started, or the connection is lost
    while (wl_display_prepare_read(display_) != 0)
        if (wl_display_dispatch_pending(display_) < 0) {
            connectionLost();
            return;
        }
    wl_display_flush(display_);
    pollfd fd{wl_display_get_fd(display_), POLLIN, 0};
    if (poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN))
        wl_display_read_events(display_);
    else
        wl_display_cancel_read(display_);
    if (wl_display_dispatch_pending(display_) < 0 || wl_display_get_error(display_))
        connectionLost();
}

// The notifier may be the one whose signal runs this: it goes once the signal is handled.
void WlrFrontWindow::connectionLost() {
    notifier_->setEnabled(false);
    notifier_.release()->deleteLater();
    front_ = nullptr;
    lost_ = QStringLiteral("Windows cannot be kept out of the log any more: the connection to the compositor "
                           "that told which window is in front was lost.");
}

void WlrFrontWindow::added(zwlr_foreign_toplevel_handle_v1* handle) {
    toplevels_.push_back(std::make_unique<Toplevel>(Toplevel{this, handle, {}}));
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &toplevelListener, toplevels_.back().get());
}

void WlrFrontWindow::settled(Toplevel* toplevel) {
    if (toplevel->activated)
        front_ = toplevel;
    else if (front_ == toplevel)
        front_ = nullptr;
}

void WlrFrontWindow::closed(Toplevel* toplevel) {
    if (front_ == toplevel)
        front_ = nullptr;
    zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
    std::erase_if(toplevels_, [toplevel](const auto& t) { return t.get() == toplevel; });
}

bool WlrFrontWindow::activatedIn(const wl_array* states) {
    const auto* state = static_cast<const uint32_t*>(states->data);
    const auto* end = state + states->size / sizeof(uint32_t);
    return std::find(state, end, uint32_t(ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)) != end;
}

} // namespace

std::unique_ptr<FrontWindowReader> MakeWlrFrontWindow() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return nullptr;
    auto reader = std::make_unique<WlrFrontWindow>(display);
    if (!reader->start())
        return nullptr;
    return reader;
}

} // namespace capture
