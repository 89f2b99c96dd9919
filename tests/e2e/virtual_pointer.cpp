// A pointer device for a wlroots compositor that has none (sway on its headless back end), made through the
// virtual pointer protocol and driven by lines on standard input:
//   virtual_pointer WIDTH HEIGHT      (the size of the output layout, in its pixels)
//   move X Y | press | release        the pointer to (X, Y) of the layout; the left button down or up
// Each line is answered with "ok" on standard output once the compositor has handled it; "ready" comes
// first, once the seat has the device. The program ends at the end of its input.
//
// The compositor's own commands (swaymsg seat - cursor set|press|release) cannot drag on sway 1.7: its
// cursor set sends no motion to a client while a button is held. Motion from a device does.
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr uint32_t LeftButton = 0x110; // BTN_LEFT of linux/input-event-codes.h

struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->seat)
        globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        globals->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void globalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener = {global, globalRemove};

// Milliseconds of the monotonic clock, as input events are stamped: a client tells clicks apart by them.
uint32_t now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

// Sends the request a line names; false for a line that names none.
bool perform(zwlr_virtual_pointer_v1* pointer, const char* line, unsigned width, unsigned height) {
    unsigned x = 0;
    unsigned y = 0;
    if (std::sscanf(line, "move %u %u", &x, &y) == 2 && x < width && y < height)
        zwlr_virtual_pointer_v1_motion_absolute(pointer, now(), x, y, width, height);
    else if (std::strcmp(line, "press\n") == 0)
        zwlr_virtual_pointer_v1_button(pointer, now(), LeftButton, WL_POINTER_BUTTON_STATE_PRESSED);
    else if (std::strcmp(line, "release\n") == 0)
        zwlr_virtual_pointer_v1_button(pointer, now(), LeftButton, WL_POINTER_BUTTON_STATE_RELEASED);
    else
        return false;
    zwlr_virtual_pointer_v1_frame(pointer);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const unsigned width = argc == 3 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 0;
    const unsigned height = argc == 3 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 0;
    if (width == 0 || height == 0) {
        std::fprintf(stderr, "usage: virtual_pointer WIDTH HEIGHT\n");
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "virtual_pointer: no Wayland display\n");
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.manager) {
        std::fprintf(stderr, "virtual_pointer: the compositor offers no virtual pointers\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager, globals.seat);
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);
    int status = 0;
    char line[128];
    while (status == 0 && std::fgets(line, sizeof line, stdin)) {
        if (!perform(pointer, line, width, height)) {
            std::fprintf(stderr, "virtual_pointer: not understood: %s", line);
            status = 2;
        } else if (wl_display_roundtrip(display) < 0) {
            std::fprintf(stderr, "virtual_pointer: the compositor went away\n");
            status = 1;
        } else {
            std::printf("ok\n");
            std::fflush(stdout);
        }
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwlr_virtual_pointer_manager_v1_destroy(globals.manager);
    if (globals.seat)
        wl_seat_destroy(globals.seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return status;
}
