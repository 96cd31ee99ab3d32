#pragma once

#include "display/XvfbServer.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

/** A real X display for the tools and tests that must put a window on screen where there is none:
    an Xvfb server of their own, started through an argument vector when DISPLAY is unset. Create
    it before anything opens the display (the framework connects once per process). */
class VirtualDisplay
{
public:
    /** Keeps a DISPLAY that is set; otherwise starts Xvfb and points DISPLAY at it. The server
        ends with the object, or with the thread that made it if the process dies first. */
    VirtualDisplay();

    /** Whether DISPLAY names a display; else problem() says why not. */
    bool isReady() const noexcept { return ready; }
    const juce::String& problem() const noexcept { return why; }

    /** The Xvfb program on PATH or in /usr/bin, or a file that does not exist. */
    static juce::File findXvfb();

    /** Ignores X errors from here on. The framework installs its handler only in a full
        application; without one a window manager's missing atoms end the process. */
    static void ignoreXErrors();

    /** What a window on the display shows, its embedded child windows included, in screen pixels
        (the window's native handle); invalid when it cannot be read. */
    static juce::Image grabWindow (void* nativeHandle, int width, int height);

private:
    XvfbServer server;
    bool ready = false;
    juce::String why;
};
