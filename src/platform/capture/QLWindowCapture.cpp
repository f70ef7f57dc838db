#include "platform/capture/QLWindowCapture.h"

// Xlib comes after the framework's headers: its macros (None, Bool, Status) would break them.
// This file is alone in its folder so that no unity batch carries the macros into other files.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
// The error of the capture in progress. Xlib reports errors through one process-wide handler,
// so a capture installs its own for the few calls it makes and puts the framework's back.
int qlCaptureErrorCode = 0;

int qlCaptureErrorHandler (Display*, XErrorEvent* event)
{
    qlCaptureErrorCode = event->error_code;
    return 0;
}

/** Our own connection for the capture (window ids are the server's), closed on every path. */
struct QLCaptureDisplay
{
    QLCaptureDisplay() : display (XOpenDisplay (nullptr)) {}
    ~QLCaptureDisplay()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Display* display;
};

/** Installs the capture's error handler while it lives. */
struct QLCaptureErrorTrap
{
    explicit QLCaptureErrorTrap (Display* d) : display (d)
    {
        XSync (display, 0);
        qlCaptureErrorCode = 0;
        previous = XSetErrorHandler (qlCaptureErrorHandler);
    }

    ~QLCaptureErrorTrap()
    {
        XSync (display, 0);
        XSetErrorHandler (previous);
    }

    /** Whether an error has arrived so far (the calls before are flushed first). */
    bool failed() const
    {
        XSync (display, 0);
        return qlCaptureErrorCode != 0;
    }

    Display* display;
    XErrorHandler previous = nullptr;
};

struct QLCaptureImageDeleter
{
    void operator() (XImage* image) const  { XDestroyImage (image); }
};

/** The position of a mask's lowest bit and the mask's width, to read one channel of a pixel. */
struct QLChannel
{
    explicit QLChannel (unsigned long mask)
    {
        if (mask == 0)
            return;
        while ((mask & 1) == 0) { mask >>= 1; ++shift; }
        while ((mask & 1) != 0) { mask >>= 1; ++bits; }
    }

    juce::uint8 read (unsigned long pixel, unsigned long mask) const
    {
        if (bits == 0)
            return 0;
        const auto value = (pixel & mask) >> shift;
        return bits >= 8 ? (juce::uint8) (value >> (bits - 8))
                         : (juce::uint8) ((value * 255) / ((1ul << bits) - 1));
    }

    int shift = 0, bits = 0;
};
}

juce::Image captureComponentPeer (juce::ComponentPeer* peer)
{
    if (peer == nullptr || peer->getNativeHandle() == nullptr)
    {
        jassertfalse;   // nothing on the desktop to capture
        return {};
    }

    const auto window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();

    QLCaptureDisplay connection;
    if (connection.display == nullptr)
    {
        jassertfalse;
        return {};
    }

    std::unique_ptr<XImage, QLCaptureImageDeleter> pixels;
    int width = 0, height = 0;
    {
        QLCaptureErrorTrap trap (connection.display);

        XWindowAttributes attributes {};
        if (XGetWindowAttributes (connection.display, window, &attributes) == 0 || trap.failed())
        {
            jassertfalse;   // the window has gone
            return {};
        }

        width = attributes.width;
        height = attributes.height;
        if (width <= 0 || height <= 0)
            return {};

        // BadMatch when the window is not viewable, BadDrawable when it has gone meanwhile.
        pixels.reset (XGetImage (connection.display, window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap));
        if (trap.failed())
            pixels.reset();
    }

    if (pixels == nullptr)
    {
        jassertfalse;   // the window's pixels could not be read
        return {};
    }

    const QLChannel red (pixels->red_mask), green (pixels->green_mask), blue (pixels->blue_mask);
    juce::Image image (juce::Image::RGB, width, height, false);
    const juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto pixel = XGetPixel (pixels.get(), x, y);
            reinterpret_cast<juce::PixelRGB*> (out.getPixelPointer (x, y))
                ->setARGB (255, red.read (pixel, pixels->red_mask), green.read (pixel, pixels->green_mask),
                           blue.read (pixel, pixels->blue_mask));
        }

    return image;
}
