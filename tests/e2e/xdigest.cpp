// Prints a digest of the pixels in a rectangle of the X screen, as shown:
//   xdigest X Y WIDTH HEIGHT
// Two equal digests mean the rectangle showed the same pixels both times. Exit code 2 on a bad argument
// or when the screen cannot be read.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: xdigest X Y WIDTH HEIGHT\n");
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
    if (width <= 0 || height <= 0)
        return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, unsigned(width), unsigned(height),
                              AllPlanes, ZPixmap);
    if (!image) {
        XCloseDisplay(display);
        return 2;
    }
    std::uint64_t digest = 14695981039346656037ULL; // FNV-1a over the pixel values
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            digest ^= XGetPixel(image, column, row);
            digest *= 1099511628211ULL;
        }
    std::printf("%016llx\n", static_cast<unsigned long long>(digest));
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}
