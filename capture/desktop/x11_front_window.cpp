#include "capture/desktop/x11_front_window.h"

#include <QGuiApplication>
#include <cstring>
#include <optional>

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

// A window property as read: its bytes and type, or not whole (longer than asked for; nothing kept).
struct Property {
    QByteArray bytes;
    Atom type = None;
    bool whole = true;
};

class X11FrontWindow : public FrontWindowReader {
public:
    explicit X11FrontWindow(Display* display)
        : display_(display), active_(XInternAtom(display, "_NET_ACTIVE_WINDOW", False)),
          name_(XInternAtom(display, "_NET_WM_NAME", False)), utf8_(XInternAtom(display, "UTF8_STRING", False)),
          compound_(XInternAtom(display, "COMPOUND_TEXT", False)) {}

    QString way() const override {
        return QStringLiteral("Window in front: the window manager's _NET_ACTIVE_WINDOW");
    }
    QString unavailable() const override { return {}; }

    // The class and title of the active window, each read whole up to MaxTitleBytes; a window with a longer
    // one is unknown.
    FrontWindow current() override {
        const auto previous = XSetErrorHandler(IgnoreXError);
        FrontWindow front;
        if (const Window window = activeWindow()) {
            const Property hint = property(window, XA_WM_CLASS, XA_STRING);
            const QList<QByteArray> parts = hint.bytes.split('\0');
            const QString instance = QString::fromLocal8Bit(parts.value(0));
            const QString resourceClass = QString::fromLocal8Bit(parts.value(1));
            const std::optional<QString> name = title(window);
            front = hint.whole && name ? ReportedWindow(resourceClass, *name, {instance, resourceClass})
                                       : UnknownWindow(TitleTooLongText);
        }
        XSync(display_, False);
        XSetErrorHandler(previous);
        front.names.removeAll(QString());
        return front;
    }

private:
    // A window property of `type` (AnyPropertyType: whatever it holds), read whole when it has at most
    // MaxTitleBytes bytes: the server says how many bytes are left after those read.
    Property property(Window window, Atom name, Atom type) {
        Atom actual = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        constexpr long Longs = long(MaxTitleBytes / 4); // the length asked for counts 32-bit units
        if (XGetWindowProperty(display_, window, name, 0, Longs, False, type, &actual, &format, &items, &after,
                               &data) != Success)
            return {};
        Property read;
        read.type = actual;
        // A property of another type than asked for is reported with its whole length left: it is not
        // this one, and nothing of it is read.
        const bool otherType = type != AnyPropertyType && actual != type;
        read.whole = after == 0 || otherType;
        // Xlib hands 32-bit items over as longs.
        const unsigned long itemSize = format == 32 ? sizeof(long) : unsigned(format) / 8;
        if (data && read.whole && !otherType)
            read.bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(items * itemSize));
        if (data)
            XFree(data);
        return read;
    }

    Window activeWindow() {
        const QByteArray bytes = property(DefaultRootWindow(display_), active_, XA_WINDOW).bytes;
        if (bytes.size() < int(sizeof(long)))
            return None;
        long id = 0;
        std::memcpy(&id, bytes.constData(), sizeof id);
        return Window(id);
    }

    // _NET_WM_NAME, else WM_NAME (Latin-1, UTF-8 or compound text); nothing when the one the window has
    // is too long to read whole. A long _NET_WM_NAME is not passed over for a shorter WM_NAME: the window
    // manager shows the first.
    std::optional<QString> title(Window window) {
        const Property utf8 = property(window, name_, utf8_);
        if (!utf8.whole)
            return std::nullopt;
        if (!utf8.bytes.isEmpty())
            return QString::fromUtf8(utf8.bytes);
        const Property old = property(window, XA_WM_NAME, AnyPropertyType);
        if (!old.whole)
            return std::nullopt;
        if (old.type == XA_STRING)
            return QString::fromLatin1(old.bytes);
        if (old.type == utf8_)
            return QString::fromUtf8(old.bytes);
        if (old.type == compound_ && !old.bytes.isEmpty())
            return compoundText(old.bytes);
        return QString();
    }

    QString compoundText(const QByteArray& bytes) {
        XTextProperty text{reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.constData())), compound_, 8,
                           static_cast<unsigned long>(bytes.size())};
        char** list = nullptr;
        int count = 0;
        QString result;
        if (Xutf8TextPropertyToTextList(display_, &text, &list, &count) >= Success && list) {
            for (int i = 0; i < count; ++i)
                result += QString::fromUtf8(list[i]);
            XFreeStringList(list);
        }
        return result;
    }

    Display* display_;
    Atom active_, name_, utf8_, compound_;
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
