#include "capture/desktop/x11_front_window.h"

#include <QGuiApplication>
#include <cstring>

#ifdef QNVIEW_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace capture {

#ifdef QNVIEW_HAVE_X11

namespace {

// A window may be gone between two requests: its errors are expected, and must not end the program.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

class X11FrontWindow : public FrontWindowReader {
public:
    explicit X11FrontWindow(Display* display)
        : display_(display), active_(XInternAtom(display, "_NET_ACTIVE_WINDOW", False)),
          name_(XInternAtom(display, "_NET_WM_NAME", False)),
          utf8_(XInternAtom(display, "UTF8_STRING", False)) {}

    QString way() const override {
        return QStringLiteral("Window in front: the window manager's _NET_ACTIVE_WINDOW");
    }
    QString unavailable() const override { return {}; }

    FrontWindow current() override {
        const auto previous = XSetErrorHandler(IgnoreXError);
        FrontWindow front;
        if (const Window window = activeWindow()) {
            XClassHint hint{};
            if (XGetClassHint(display_, window, &hint)) {
                front.names << QString::fromLocal8Bit(hint.res_name) << QString::fromLocal8Bit(hint.res_class);
                front.app = QString::fromLocal8Bit(hint.res_class);
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
            front.title = title(window);
        }
        XSync(display_, False);
        XSetErrorHandler(previous);
        front.names.removeAll(QString());
        return front;
    }

private:
    // The bytes of a window property, or nothing.
    QByteArray property(Window window, Atom name, Atom type) {
        Atom actual = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, window, name, 0, 4096, False, type, &actual, &format, &items, &after,
                               &data) != Success ||
            !data)
            return {};
        // Xlib hands 32-bit items over as longs.
        const unsigned long itemSize = format == 32 ? sizeof(long) : unsigned(format) / 8;
        const QByteArray bytes(reinterpret_cast<const char*>(data),
                               actual == type ? qsizetype(items * itemSize) : 0);
        XFree(data);
        return bytes;
    }

    Window activeWindow() {
        const QByteArray bytes = property(DefaultRootWindow(display_), active_, XA_WINDOW);
        if (bytes.size() < int(sizeof(long)))
            return None;
        long id = 0;
        std::memcpy(&id, bytes.constData(), sizeof id);
        return Window(id);
    }

    QString title(Window window) {
        const QByteArray utf8 = property(window, name_, utf8_);
        if (!utf8.isEmpty())
            return QString::fromUtf8(utf8);
        char* name = nullptr;
        if (!XFetchName(display_, window, &name) || !name)
            return {};
        const QString text = QString::fromLocal8Bit(name);
        XFree(name);
        return text;
    }

    Display* display_;
    Atom active_, name_, utf8_;
};

} // namespace

std::unique_ptr<FrontWindowReader> MakeX11FrontWindow() {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (Display* display = x11 ? x11->display() : nullptr)
        return std::make_unique<X11FrontWindow>(display);
    return nullptr;
}

#else

std::unique_ptr<FrontWindowReader> MakeX11FrontWindow() {
    return nullptr;
}

#endif

} // namespace capture
