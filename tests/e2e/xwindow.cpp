// Opens one top-level window titled TITLE (WM_NAME and _NET_WM_NAME) of class CLASS, and keeps it open
// until the process is ended; for runs that need a given window in front.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: xwindow TITLE CLASS\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 400, 300, 0,
                                              BlackPixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, window, argv[1]);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(argv[1]), int(std::strlen(argv[1])));
    XClassHint hint{argv[2], argv[2]};
    XSetClassHint(display, window, &hint);
    XMapWindow(display, window);
    XSync(display, False);
    for (XEvent event;;)
        XNextEvent(display, &event);
}
