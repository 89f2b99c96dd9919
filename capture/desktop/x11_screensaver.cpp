#include "capture/desktop/x11_screensaver.h"

#include <QGuiApplication>

#ifdef QNVIEW_HAVE_XSS
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#endif

namespace capture {

std::optional<X11ScreenSaverState> QueryX11ScreenSaver() {
#ifdef QNVIEW_HAVE_XSS
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    int event = 0, error = 0;
    if (!display || !XScreenSaverQueryExtension(display, &event, &error))
        return std::nullopt;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info)
        return std::nullopt;
    std::optional<X11ScreenSaverState> state;
    if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info))
        state = X11ScreenSaverState{qint64(info->idle), info->state == ScreenSaverOn};
    XFree(info);
    return state;
#else
    return std::nullopt;
#endif
}

} // namespace capture
