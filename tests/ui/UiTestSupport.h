#pragma once

#include "platform/DesktopLauncher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <vector>

/** Records the argument vectors a control would start instead of starting them. */
class RecordingLauncher : public ProcessLauncher
{
public:
    explicit RecordingLauncher (std::vector<juce::StringArray>& log) : launches (log) {}
    bool launch (const juce::StringArray& arguments) override
    {
        launches.push_back (arguments);
        return true;
    }
    std::vector<juce::StringArray>& launches;
};

/** Puts a component on the desktop and sends it real mouse events through its peer, the way the
    host's window system does: synthesised mouseDown/Up calls on a button do not click it. */
class PeerMouse
{
public:
    explicit PeerMouse (juce::Component& c) : component (c)
    {
        // Without a display the pointer reads as (-1, -1) on screen; the component is placed under
        // it, so the framework's hover checks see the mouse over it as a real pointer would be.
        component.setTopLeftPosition (-10, -10);
        component.addToDesktop (0);
        component.setVisible (true);
    }
    ~PeerMouse() { component.removeFromDesktop(); }

    void press (juce::Point<float> p, juce::ModifierKeys extra = {}) { send (p, extra.withFlags (juce::ModifierKeys::leftButtonModifier)); }
    void rightPress (juce::Point<float> p) { send (p, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)); }
    void dragTo (juce::Point<float> p, juce::ModifierKeys extra = {}) { send (p, extra.withFlags (juce::ModifierKeys::leftButtonModifier)); }
    void release (juce::Point<float> p, juce::ModifierKeys held = {}) { send (p, held); }

    /** One wheel event at p, with the given modifier keys held. */
    void wheel (juce::Point<float> p, float deltaX, float deltaY, juce::ModifierKeys mods = {})
    {
        time += 200;
        juce::ModifierKeys::currentModifiers = mods;
        juce::MouseWheelDetails details { deltaX, deltaY, false, false, false };
        component.getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, p, time, details);
    }

    /** Press, move to the end point, release there. */
    void pressDragRelease (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys extra = {})
    {
        press (from, extra);
        dragTo (to, extra);
        release (to);
    }

private:
    void send (juce::Point<float> p, juce::ModifierKeys mods)
    {
        time += 200;   // far enough apart that no two presses make a double click
        juce::ModifierKeys::currentModifiers = mods;
        component.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                               juce::MouseInputSource::defaultPressure,
                                               juce::MouseInputSource::defaultOrientation, time);
    }

    juce::Component& component;
    juce::int64 time = juce::Time::currentTimeMillis();
};

/** A mouse event at a point of a component, for calling its handlers directly: the click count is
    ours to choose, while the peer makes double clicks only from real timing. */
inline juce::MouseEvent mouseEventAt (juce::Component& c, juce::Point<float> p, int clicks = 1,
                                      juce::ModifierKeys mods = {}, bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p,
             now, clicks, dragged };
}

/** A component's own drawing as an image (no display needed). */
inline juce::Image snapshot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

/** The pixel at the given angle (radians clockwise from twelve o'clock) and radius from the centre. */
inline juce::Colour pixelAtAngle (const juce::Image& image, float angle, float radius)
{
    const float cx = (float) image.getWidth() / 2, cy = (float) image.getHeight() / 2;
    return image.getPixelAt ((int) std::floor (cx + radius * std::sin (angle)), (int) std::floor (cy - radius * std::cos (angle)));
}

/** True when the two images have the same size and pixels. */
inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
