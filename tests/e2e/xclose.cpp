// Asks every mapped top-level window titled NAME to close, as a window manager's close button does
// (a WM_DELETE_WINDOW client message). Exit code 0 when at least one window was asked.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstring>

namespace {

// A window can go away between the listing and the questions about it (a menu or a dialog closing): the
// error that makes is no failure, and the window is skipped.
int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: xclose NAME\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    XSetErrorHandler(IgnoreError);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    int asked = 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        XTextProperty title;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable ||
            !XGetWMName(display, children[i], &title))
            continue;
        const bool match = title.value && std::strcmp(reinterpret_cast<char*>(title.value), argv[1]) == 0;
        XFree(title.value);
        if (!match)
            continue;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = children[i];
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(deleteWindow);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, children[i], False, NoEventMask, &event);
        ++asked;
    }
    if (children)
        XFree(children);
    XCloseDisplay(display);
    return asked > 0 ? 0 : 1;
}
