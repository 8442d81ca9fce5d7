// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "display_probe.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

namespace {

// A request about a window that is gone must fail the check, not end the test process as Xlib's
// default error handler would. The handler is Xlib's one for the whole process, so it is put in place
// only around the request.
int errorsSeen = 0;
int noteError(Display*, XErrorEvent*) {
    ++errorsSeen;
    return 0;
}

class ErrorTrap {
public:
    explicit ErrorTrap(Display* display)
        : display_(display)
        , previous_(XSetErrorHandler(noteError)) {
        errorsSeen = 0;
    }
    ~ErrorTrap() { XSetErrorHandler(previous_); }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    // Waits for the server to have answered everything asked so far.
    [[nodiscard]] bool failed() const {
        XSync(display_, False);
        return errorsSeen != 0;
    }

private:
    Display* display_;
    XErrorHandler previous_;
};

struct XFreeDeleter {
    void operator()(void* data) const { XFree(data); }
};
struct ImageDeleter {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

} // namespace

void DisplayProbe::Closer::operator()(_XDisplay* display) const {
    XCloseDisplay(display);
}

DisplayProbe::DisplayProbe(const QString& display)
    : display_(XOpenDisplay(display.toLocal8Bit().constData())) {
    int eventBase = 0;
    int errorBase = 0;
    if (display_ && !XFixesQueryExtension(display_.get(), &eventBase, &errorBase)) {
        display_.reset();
    }
}

DisplayProbe::~DisplayProbe() = default;

std::optional<DisplayProbe::Pointer> DisplayProbe::pointer() const {
    if (!display_) {
        return std::nullopt;
    }
    const std::unique_ptr<XFixesCursorImage, XFreeDeleter> cursor(XFixesGetCursorImage(display_.get()));
    if (!cursor) {
        return std::nullopt;
    }
    QImage image(cursor->width, cursor->height, QImage::Format_ARGB32);
    for (int y = 0; y < cursor->height; ++y) {
        for (int x = 0; x < cursor->width; ++x) {
            // One pixel per unsigned long, ARGB in its low 32 bits.
            const unsigned long pixel = cursor->pixels[y * cursor->width + x];
            image.setPixel(x, y, static_cast<QRgb>(pixel & 0xFFFFFFFFUL));
        }
    }
    return Pointer{image, QPoint(cursor->xhot, cursor->yhot)};
}

std::optional<QImage> DisplayProbe::windowImage(const QString& windowId) const {
    bool ok = false;
    const Window window = windowId.toULong(&ok);
    if (!display_ || !ok) {
        return std::nullopt;
    }
    const ErrorTrap trap(display_.get());
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_.get(), window, &attributes) == 0 || trap.failed()) {
        return std::nullopt;
    }
    const std::unique_ptr<XImage, ImageDeleter> pixels(
        XGetImage(display_.get(), window, 0, 0, static_cast<unsigned>(attributes.width),
                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap));
    if (!pixels || trap.failed()) {
        return std::nullopt;
    }
    QImage image(attributes.width, attributes.height, QImage::Format_RGB32);
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x) {
            image.setPixel(x, y, static_cast<QRgb>(XGetPixel(pixels.get(), x, y) & 0xFFFFFFUL));
        }
    }
    return image;
}
