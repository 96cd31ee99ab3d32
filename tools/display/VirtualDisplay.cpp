/*
 * Gives the process an X display and reads window contents back from it. The constructor keeps a
 * DISPLAY already set, or else looks for Xvfb, tries display numbers in turn and publishes the one
 * that starts through the environment, where later connections find it. grabWindow() opens a
 * connection of its own from that variable, so a display must be ready first.
 */
#include "display/VirtualDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace
{
// Xlib's default handler ends the process on an error; returning from this one lets it go on.
int ignoreError (Display*, XErrorEvent*) { return 0; }

/** The bits of one colour in a pixel, as a byte. */
juce::uint8 channel (unsigned long pixel, unsigned long mask) noexcept
{
    // An empty mask would keep the loop below from ending. For a mask of 0xf800 shift is 11 and
    // top 31, so a field of 31 maps to 255 and 16 to 131.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const auto top = mask >> shift;
    return (juce::uint8) (((pixel >> shift) & top) * 255 / top);
}
} // namespace

juce::File VirtualDisplay::findXvfb()
{
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        if (folder.startsWith ("/"))
            if (const auto program = juce::File (folder).getChildFile ("Xvfb"); program.existsAsFile())
                return program;
    return juce::File ("/usr/bin/Xvfb");
}

VirtualDisplay::VirtualDisplay()
{
    if (const char* display = std::getenv ("DISPLAY"); display != nullptr && *display != 0)
    {
        ready = true;
        return;
    }
    const auto xvfb = findXvfb();
    if (! xvfb.existsAsFile())
    {
        why = "no display and no Xvfb (install the xvfb package)";
        return;
    }
    // A display number far from 0, which clients without DISPLAY try: other programs running now
    // must not reach this private server.
    const int first = 100 + (int) (juce::Time::getMillisecondCounter() % 400);
    // Starts between 100 and 499, so processes started at different moments seldom begin at the
    // same number, and tries up to twenty.
    for (int n = first; n < first + 20 && ! ready; ++n)
    {
        if (juce::File ("/tmp/.X" + juce::String (n) + "-lock").exists()
            || juce::File ("/tmp/.X11-unix/X" + juce::String (n)).exists())
            continue;
        // As large as the plug-in's largest window, so all of it is on screen and drawn.
        if (server.start (xvfb, n, "5120x2880x24"))
        {
            // Set once the server takes connections, so no client is sent to a display that failed
            // to start.
            setenv ("DISPLAY", (":" + juce::String (n)).toRawUTF8(), 1);
            ready = true;
        }
    }
    if (! ready)
        why = "Xvfb did not start";
}

void VirtualDisplay::ignoreXErrors()
{
    XSetErrorHandler (ignoreError);
}

juce::Image VirtualDisplay::grabWindow (void* nativeHandle, int width, int height)
{
    if (nativeHandle == nullptr || width <= 0 || height <= 0)
        return {};
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return {};
    juce::Image result;
    if (XImage* pixels = XGetImage (display, (Window) (juce::pointer_sized_uint) nativeHandle, 0, 0, (unsigned) width,
                                    (unsigned) height, AllPlanes, ZPixmap))
    {
        result = juce::Image (juce::Image::RGB, width, height, false);
        const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto p = XGetPixel (pixels, x, y);
                out.setPixelColour (x, y, juce::Colour (channel (p, pixels->red_mask), channel (p, pixels->green_mask),
                                                        channel (p, pixels->blue_mask)));
            }
        XDestroyImage (pixels);
    }
    XCloseDisplay (display);
    return result;
}
