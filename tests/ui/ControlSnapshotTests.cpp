// Every control draws without a display at any size the window allows, and the dials draw the
// details that tell the user where a value starts.
#include "UiTestSupport.h"
#include "gallery/ControlCatalogue.h"
#include "ui/controls/Painting.h"
#include "ui/controls/VantrelDragButton.h"
#include "ui/controls/VantrelExportPill.h"
#include "ui/controls/WindowScale.h"

#include <gtest/gtest.h>

namespace
{
// Draws controls off screen into images and judges them by their pixels, with no stored reference
// pictures. A test builds a control, often through a gallery factory, gives it a size, passes it
// to snapshot and then samples, counts or compares pixels. Where two drawings of a clock-driven
// control are compared, the animation clock is frozen first, so that only the property under test
// can make them differ. Sizes, flags and colours must be set before the snapshot, because the
// image keeps what was drawn at that moment.
bool hasVisiblePixels (const juce::Image& image)
{
    // The scan stops at the first pixel that is not fully transparent. An image without pixels
    // skips both loops and counts as empty.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                return true;
    return false;
}
} // namespace

TEST (ControlSnapshots, EveryControlDrawsAtEverySizeTheWindowAllows)
{
    // One clock reading serves the whole catalogue, so an animated sample shows the same phase at
    // each size.
    ControlPainting::ScopedFrozenAnimationClock frozen (2.0);
    for (const auto& sample : gallery::controlCatalogue())
    {
        // The trace puts the sample's name into a failure, which the shared loop body could not
        // tell otherwise.
        SCOPED_TRACE (sample.name.toStdString());
        auto control = sample.make();
        // Zero is a marker here, not a scale: it selects the 1 x 1 px case below. The same control
        // object passes through the sizes in turn, so layout left over from one size must not
        // upset the next.
        for (float scale : { 0.0f, WindowScale::smallest(), 1.0f, WindowScale::largest() })
        {
            // Multiplying by the marker would give a width of 0, so that case is set to 1 px by
            // hand. The exact float comparison works because the value comes unchanged from the
            // list.
            const int w = scale == 0.0f ? 1 : juce::roundToInt (sample.designWidth * scale);
            const int h = scale == 0.0f ? 1 : juce::roundToInt (sample.designHeight * scale);
            control->setSize (w, h);
            const auto image = snapshot (*control);
            EXPECT_EQ (image.getWidth(), w);
            // Ink is demanded at the design size alone. At the other sizes it is enough that
            // painting returns and the image has the right width.
            if (scale == 1.0f)
            {
                EXPECT_TRUE (hasVisiblePixels (image));
            }
        }
        // An empty control comes last and its image is dropped: the call only has to return.
        control->setSize (0, 0);
        snapshot (*control);
    }
}

namespace
{
// Minus three quarters of pi, or -135 degrees. Angles are in radians with zero at twelve o'clock
// and positive values to the right.
constexpr float sweepStart = -2.3561945f;
constexpr juce::uint32 accent = 0xffff287b;

/** A row dial of 74 px (unit 2 px) at a value, and its value-arc radius. */
juce::Image knobAt (double value, bool bipolar)
{
    auto dial = gallery::rowDial (value, true, bipolar, 0);
    dial->accentColour = juce::Colour (accent);
    dial->setSize (74, 74);
    return snapshot (*dial);
}

// The accent has red 255 and green 40 and passes both limits. White fails on green and a dark
// track fails on red, while the margins leave room for blended edges.
bool accentLit (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 120; }
} // namespace

TEST (ControlSnapshots, KnobDrawsTheValueArcOnlyFromItsOrigin)
{
    // 14.6 units at 2 px each put the probe 29.2 px from the centre of the 74 px dial.
    const float arcRadius = 14.6f * 2.0f;
    struct Case { double value; bool bipolar; float probeAngle; bool lit; };
    // The probe angle picks a point on the arc's circle. At 0.5 without bipolar the arc runs from
    // -2.36 to 0, so -1.96 is lit and 0.6 is not. At 1.0 with bipolar it runs from twelve o'clock
    // to the right, so 1.2 is lit.
    const Case cases[] = {
        { 0.0, false, sweepStart + 0.4f, false },   // at the start of the sweep: track only
        { 0.5, false, sweepStart + 0.4f, true },
        { 0.5, false, 0.6f, false },                // beyond the value
        { 0.0, true, -0.3f, false },                // bipolar at the centre: no arc either side
        { 0.0, true, 0.3f, false },
        { -1.0, true, -1.2f, true },                // bipolar at the minimum: start of sweep up to twelve
        { -1.0, true, 0.3f, false },
        { 1.0, true, 1.2f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "value " << c.value << " bipolar " << c.bipolar << " angle " << c.probeAngle);
        // Each case draws a new dial, so no case depends on the one before it.
        EXPECT_EQ (accentLit (pixelAtAngle (knobAt (c.value, c.bipolar), c.probeAngle, arcRadius)), c.lit);
    }
}

TEST (ControlSnapshots, BipolarKnobMarksItsCentre)
{
    const auto image = knobAt (0.5, true);
    // 18 units of 2 px above the centre is the pixel (37, 1), outside the value arc's radius of
    // 29.2 px. The ordinary dial at the same value stays unlit there, which shows that the accent
    // belongs to the centre mark and not to the arc.
    EXPECT_TRUE (accentLit (image.getPixelAt (37, 37 - 18 * 2)));
    EXPECT_FALSE (accentLit (knobAt (0.5, false).getPixelAt (37, 37 - 18 * 2)));
}

TEST (ControlSnapshots, RingAtItsMinimumDrawsOnlyThePointer)
{
    auto ringAt = [] (double value)
    {
        auto dial = gallery::rowDial (value, false, false, 0);
        // The style changes what is painted, so it has to be set before the snapshot is taken.
        dial->ringStyle = true;
        dial->setSize (100, 100);
        return snapshot (*dial);
    };
    const auto atMinimum = ringAt (0.0);
    // Alpha is enough here, with no colour test: the ring must leave these places untouched,
    // without even a faint track.
    EXPECT_EQ (pixelAtAngle (atMinimum, -1.5f, 36.0f).getAlpha(), 0);
    EXPECT_EQ (pixelAtAngle (atMinimum, 1.0f, 36.0f).getAlpha(), 0);
    // -2.4958 radians is -143 degrees, a little further round than the row dial's -135. A radius
    // of 15 px stays well inside the ring's 36, so the pointer is what gets hit.
    EXPECT_GT (pixelAtAngle (atMinimum, -2.4958208f, 15.0f).getAlpha(), 100);   // the pointer

    const auto atThreeQuarters = ringAt (0.75);
    // On a sweep from -143 to 143 degrees, 0.75 ends near 71 degrees. The probe at -1.5 (-86
    // degrees) is then covered, and the one at 2.2 (126 degrees) lies past the end.
    EXPECT_GT (pixelAtAngle (atThreeQuarters, -1.5f, 36.0f).getAlpha(), 200);
    EXPECT_EQ (pixelAtAngle (atThreeQuarters, 2.2f, 36.0f).getAlpha(), 0);
}

TEST (ControlSnapshots, DisabledPanelDialFadesAsAWhole)
{
    auto dialAt = [] (bool enabled)
    {
        auto dial = gallery::crispDial (0.5, enabled, juce::Colour (0xff38e4e4));
        dial->setSize (60, 60);
        return snapshot (*dial);
    };
    // The white pointer at twelve o'clock, halfway out along the body.
    const auto enabled = dialAt (true).getPixelAt (30, 20);
    const auto disabled = dialAt (false).getPixelAt (30, 20);
    EXPECT_GT (enabled.getAlpha(), 240);
    // 0.32 of 255 is 81.6. Fading the body and the pointer separately would let them add up to
    // about 137 where they overlap, far outside the tolerance of 6.
    EXPECT_NEAR (disabled.getAlpha(), 0.32 * 255, 6);
    EXPECT_EQ (disabled.getRed(), enabled.getRed());   // same colour, only less opaque
}

TEST (ControlSnapshots, OutOfRangeKindsIconsGlyphsAndEndlessCaptionsDrawSafely)
{
    // The images below are compared pixel for pixel, so they must share one moment of the
    // animation.
    ControlPainting::ScopedFrozenAnimationClock frozen (0.7);
    auto pill = [] (int kind)
    {
        VantrelExportPill p ("DRAG TO EXPORT", kind, juce::Colour (0xff3cf44a), "DRAG TO", "EXPORT");
        p.setSize (106, 44);
        return snapshot (p);
    };
    // Kinds above and below the known ones both fall back to the DRAG TO EXPORT drawing.
    EXPECT_TRUE (samePixels (pill (7), pill (VantrelExportPill::dragToExport)));
    EXPECT_TRUE (samePixels (pill (-3), pill (VantrelExportPill::dragToExport)));

    auto button = [] (int icon)
    {
        auto b = gallery::animated ("GENERATE", true, icon, "GENERATE", juce::Colour (0xffff287b));
        b->setSize (70, 34);
        return snapshot (*b);
    };
    // The first check shows that the icon id does change the picture, which gives the equality
    // after it a meaning.
    const auto unknownIcon = button (99);
    EXPECT_FALSE (samePixels (unknownIcon, button (VantrelAnimatedButton::hexagonIcon)));
    // Unknown ids draw no icon but keep its slot, like any other unknown id.
    EXPECT_TRUE (samePixels (button (-1), unknownIcon));

    // Nine characters 5000 times make a caption of 45,000. Nothing is compared for it; layout and
    // painting only have to finish.
    const auto endless = juce::String::repeatedString ("GENERATE ", 5000);
    auto longCaption = gallery::animated (endless, false, VantrelAnimatedButton::noteIcon, endless, juce::Colour (0xffff287b));
    longCaption->setSize (56, 30);
    snapshot (*longCaption);
    VantrelExportPill longPill (endless, 3, juce::Colour (0xffec328f), endless, endless);
    longPill.setSize (106, 44);
    // Called before the snapshot, so that the oversized message is already set when the pill
    // paints.
    longPill.flashCopied (endless, 1000);
    snapshot (longPill);

    // A character beyond 16 bits, a value above Unicode's limit of 0x10ffff and half of a
    // surrogate pair, which is no character by itself.
    for (juce::juce_wchar glyph : { (juce::juce_wchar) 0x1f600, (juce::juce_wchar) 0xffffffff, (juce::juce_wchar) 0xd800 })
    {
        auto t = gallery::toggle ("", glyph, true, 0);
        t->setSize (28, 28);
        snapshot (*t);
    }
}

TEST (ControlSnapshots, FixedPixelSizesGrowWithTheAnnouncedDesignScale)
{
    // Above the design size a caption's font limit grows with the window, so a large window shows
    // the design magnified rather than small texts in big buttons.
    auto inkPixels = [] (bool announce)
    {
        juce::Component window;
        window.setSize (300, 120);
        // The scale is announced on the parent and the button is drawn as its child, so this also
        // covers how a control finds the scale of its window.
        if (announce)
            ControlPainting::setDesignScale (window, 3.0f);
        auto button = gallery::animated ("UNDO", true, 0, {}, juce::Colour (0xffff287b));
        window.addAndMakeVisible (*button);
        button->setBounds (0, 0, 270, 102);
        const auto image = snapshot (*button);
        int ink = 0;
        // Ink means dark pixels, as the caption is dark on a bright button. Brightness ignores
        // alpha, but the button has the same size in both runs, so the counts stay comparable.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ink += image.getPixelAt (x, y).getBrightness() < 0.2f ? 1 : 0;
        return ink;
    };
    // A font three times as high could cover up to nine times the area. Asking for more than twice
    // leaves room for other limits on the text.
    EXPECT_GT (inkPixels (true), 2 * inkPixels (false));

    juce::Component small;
    ControlPainting::setDesignScale (small, WindowScale::smallest());
    EXPECT_EQ (ControlPainting::pixelScaleOf (small), 1.0f) << "below the design size nothing shrinks";
    // A scale that is not a number also counts as 1, as it would otherwise spread into whatever is
    // multiplied by it.
    ControlPainting::setDesignScale (small, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (ControlPainting::pixelScaleOf (small), 1.0f);
}

TEST (ControlSnapshots, MenuItemsInTheWindowsColoursWithTheShortcutRightAligned)
{
    VantrelMenuLook look;
    juce::LookAndFeel_V4 stock;
    EXPECT_NE (look.findColour (juce::PopupMenu::backgroundColourId), stock.findColour (juce::PopupMenu::backgroundColourId));
    EXPECT_TRUE (look.getPopupMenuFont().isBold());

    juce::Image image (juce::Image::RGB, 300, 24, true);
    {
        // The inner block ends the Graphics object before pixels are read, since a drawing context
        // may finish its work only when it is destroyed.
        juce::Graphics g (image);
        look.drawPopupMenuBackground (g, 300, 24);
        // Of the five flags only the second, active, is set: no separator, highlight, tick or
        // submenu arrow adds ink to the columns counted below.
        look.drawPopupMenuItem (g, { 0, 0, 300, 24 }, false, true, false, false, false, "Copy", "Ctrl+C", nullptr, nullptr);
    }
    const auto background = look.findColour (juce::PopupMenu::backgroundColourId);
    // Counts pixels that differ from the background in columns from (included) to to (excluded).
    // Two rows at the top and bottom are left out. The zero expected between the columns needs a
    // flat background.
    const auto inkIn = [&] (int from, int to) {
        int n = 0;
        for (int y = 2; y < 22; ++y)
            for (int x = from; x < to; ++x)
                n += image.getPixelAt (x, y) != background ? 1 : 0;
        return n;
    };
    EXPECT_GT (inkIn (20, 70), 20) << "the caption, at the left";
    EXPECT_EQ (inkIn (90, 220), 0) << "nothing between the columns";
    EXPECT_GT (inkIn (240, 296), 20) << "the shortcut, at the right";
}

TEST (ControlSnapshots, SmallButtonsKeepTheirIconsAndDropCaptionsTooSmallToRead)
{
    // Both buttons of a pair are drawn at the same clock reading, so the icon is the only possible
    // difference.
    ControlPainting::ScopedFrozenAnimationClock frozen (1.3);
    // The row's GENERATE and MIDI at the opening size and at the smallest window: the icon is
    // drawn beside a shrunk caption.
    for (auto [icon, caption, w, h] : { std::tuple { VantrelAnimatedButton::hexagonIcon, "GENERATE", 61, 30 },
                                        std::tuple { VantrelAnimatedButton::hexagonIcon, "GENERATE", 40, 19 },
                                        std::tuple { VantrelAnimatedButton::plusIcon, "MIDI", 32, 17 } })
    {
        auto withIcon = gallery::animated (caption, true, icon, caption, juce::Colour (0xffff4d02));
        auto without = gallery::animated (caption, true, VantrelAnimatedButton::noIcon, caption, juce::Colour (0xffff4d02));
        withIcon->setSize (w, h);
        without->setSize (w, h);
        EXPECT_FALSE (samePixels (snapshot (*withIcon), snapshot (*without))) << caption << " at " << w << "x" << h;
    }

    // DRAG at the smallest window shows its arrow alone; at the opening size the caption too.
    for (auto [w, h, captioned] : { std::tuple { 30, 21, false }, std::tuple { 46, 32, true } })
    {
        VantrelDragButton drag, blank;
        blank.setButtonText ({});
        // The phase is set alike in both buttons, so a differing pixel can come only from the
        // caption.
        drag.phase = blank.phase = 0.0f;
        drag.setSize (w, h);
        blank.setSize (w, h);
        // Equal images mean that no caption was drawn, so the negated comparison must match the
        // flag.
        EXPECT_EQ (! samePixels (snapshot (drag), snapshot (blank)), captioned) << w << "x" << h;
    }

    // The rows' text buttons: BROWSER at the smallest window (7 px high) gives way to its tooltip.
    VantrelRowButtonLook look;
    for (auto [h, captioned] : { std::pair { 7, false }, std::pair { 11, true } })
    {
        juce::TextButton browser ("BROWSER"), blank;
        for (auto* b : { &browser, &blank })
        {
            b->setLookAndFeel (&look);
            b->setSize (96, h);
        }
        EXPECT_EQ (! samePixels (snapshot (browser), snapshot (blank)), captioned) << h;
        // The buttons borrow the look and do not own it. The framework expects that no component
        // still uses a look when it is destroyed.
        browser.setLookAndFeel (nullptr);
        blank.setLookAndFeel (nullptr);
    }
}

TEST (ControlSnapshots, TheRowsTextButtonsScaleTheirCaptionsWithTheWindow)
{
    // FLIP at the largest window: its caption grows with the button instead of staying at a
    // fixed size.
    VantrelRowButtonLook look;
    // Measures the caption's height as the number of pixel rows that contain its yellow.
    auto captionRows = [&look] (float scale, int w, int h) {
        juce::Component window;
        window.setSize (w + 10, h + 10);
        ControlPainting::setDesignScale (window, scale);
        juce::TextButton flip ("FLIP");
        flip.setColour (juce::TextButton::buttonColourId, juce::Colour (0xdd2a0f3c));
        flip.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffffe14a));
        flip.setLookAndFeel (&look);
        window.addAndMakeVisible (flip);
        flip.setBounds (0, 0, w, h);
        const auto image = snapshot (flip);
        flip.setLookAndFeel (nullptr);
        int rows = 0;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            bool yellow = false;
            // Only the middle half of the width is searched, away from the button's sides, and one
            // hit settles a row. The text colour has red 255, green 225 and blue 74, so it passes
            // the three limits.
            for (int x = image.getWidth() / 4; x < 3 * image.getWidth() / 4 && ! yellow; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                yellow = c.getRed() > 200 && c.getGreen() > 170 && c.getBlue() < 120;
            }
            rows += yellow ? 1 : 0;
        }
        return rows;
    };
    // The button grows about 3.2 times in both directions, so a caption more than three times as
    // high must follow it almost fully. Five rows at the design size would call for at least 16.
    const int atDesign = captionRows (1.0f, 91, 18), atLargest = captionRows (WindowScale::largest(), 291, 58);
    EXPECT_GT (atDesign, 4);
    EXPECT_GT (atLargest, 3 * atDesign);
}

TEST (ControlSnapshots, AnimatedIconsChangeOnlyWithinTheAreaTheirFramesRepaint)
{
    // A window repaints only each control's moving area per frame: whatever the clock moves must
    // lie inside it, at the opening size and at the largest window.
    const auto check = [] (juce::Button& control, const ClockAnimation& animation, int w, int h, const char* name) {
        for (float scale : { 1.0f, WindowScale::largest() })
        {
            control.setSize (juce::roundToInt ((float) w * scale), juce::roundToInt ((float) h * scale));
            // Read after the resize, because the area depends on the control's size.
            juce::RectangleList<int> moving (animation.movingArea());
            juce::Image before;
            int changed = 0, outside = 0;
            // Steps of 0.13 s up to 1.95 s give sixteen drawings and fifteen comparisons of
            // neighbours.
            for (double seconds = 0.0; seconds < 2.0; seconds += 0.13)
            {
                const ControlPainting::ScopedFrozenAnimationClock clock (seconds);
                auto after = snapshot (control);
                // The first drawing has no predecessor and is only stored.
                if (before.isValid())
                    for (int y = 0; y < after.getHeight(); ++y)
                        for (int x = 0; x < after.getWidth(); ++x)
                            if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                            {
                                ++changed;
                                outside += moving.containsPoint ({ x, y }) ? 0 : 1;
                            }
                before = std::move (after);
            }
            // Without this lower limit a control that did not move at all would pass the check
            // below. A pixel counts again for each step in which it changes.
            EXPECT_GT (changed, 50) << name << " at " << scale;
            EXPECT_EQ (outside, 0) << name << " at " << scale;
        }
    };
    VantrelDragButton drag ("DRAG");
    check (drag, drag.animation, 46, 32, "DRAG");
    for (int kind : { VantrelExportPill::exportAudio, VantrelExportPill::exportMidi, VantrelExportPill::saveGroove,
                      VantrelExportPill::loadGroove, VantrelExportPill::dragToExport })
    {
        VantrelExportPill pill ("PILL", kind, juce::Colour (0xff3cf44a), "DRAG TO", "EXPORT");
        // The temporary string lives until the call returns, so the name pointer stays valid
        // throughout check.
        check (pill, pill.animation, 106, 44, juce::String (kind).toRawUTF8());
    }
}
