// The editor's refresh timer driven by hand with an injected clock, and the window on a real display.
#include "EditorTestSupport.h"
#include "UiTestSupport.h"
#include "display/VirtualDisplay.h"
#include "support/LogReader.h"
#include "support/ProcessorProbe.h"
#include "ui/controls/Painting.h"
#include "ui/editor/VantrelAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
/** The pixels of an area that differ between two pictures, and how many of those lie outside
    what was repainted. */
std::pair<int, int> changedPixels (const juce::Image& before, const juce::Image& after, juce::Rectangle<int> area,
                                   const juce::RectangleList<int>& repainted)
{
    int changed = 0, outside = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
            {
                ++changed;
                outside += repainted.containsPoint ({ x, y }) ? 0 : 1;
            }
    return { changed, outside };
}
/** Runs `check (editor, width)` on an editor at the smallest window and at the opening size,
    the animation clock frozen. */
template <typename Check>
void atSmallestAndOpeningSize (Check&& check)
{
    const ControlPainting::ScopedFrozenAnimationClock still (5.0);
    for (auto [width, height] : { std::pair { 1000, 513 }, std::pair { 1536, 787 } })
    {
        EditorProcessor processor;
        OpenEditor editor (processor);
        editor->setSize (width, height);
        check (editor, width);
    }
}
} // namespace

//==============================================================================
TEST (EditorRefresh, TickSecondsFromTheClock)
{
    struct Case { double now, last, expected; };
    const Case cases[] = { { 5000, 0, 0.033 }, { 3000, 1000, 0.1 }, { 1001, 1000, 0.005 }, { 1050, 1000, 0.05 },
                           { std::nan (""), 1000, 0.033 } };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (EditorMeters::tickSeconds (c.now, c.last), c.expected) << c.now;

    VantrelAudioProcessor processor;
    OpenEditor editor (processor);
    editor.showing = false;
    editor->tick();
    EXPECT_EQ (editor->lastTickMs, 0.0);   // hidden: the animation stands still
    editor.showing = true;
    editor.nowMs = 4321.0;
    editor->tick();
    EXPECT_EQ (editor->lastTickMs, 4321.0);
}

TEST (EditorRefresh, MasterMeterClipHoldPeakAndBrokenValues)
{
    VantrelAudioProcessor processor;
    OpenEditor editor (processor);
    processor.meters.outputPeak[1] = 1.0f;
    processor.meters.outputRms[0] = 0.5f;
    editor->tick();
    EXPECT_EQ (editor->master.clipTicks, 45);
    EXPECT_EQ (processor.meters.outputPeak[1].load(), 0.0f);   // taken by the tick
    EXPECT_FLOAT_EQ (editor->master.peakDb, 0.0f);
    for (int t = 0; t < 44; ++t)
        editor->tick();
    EXPECT_EQ (editor->master.clipTicks, 1);
    editor->tick();
    EXPECT_EQ (editor->master.clipTicks, 0);

    EditorMeters::Master m;
    m.update ({ 0, 0 }, { 0.5f, 0.0f });
    m.update ({ 0, 0 }, { 0.1f, 0.1f });
    EXPECT_NEAR (m.peakDb, -6.0206f, 0.001f);   // never falls by itself
    m.update ({ std::nanf (""), INFINITY }, { std::nanf (""), -INFINITY });
    for (float v : { m.level[0], m.level[1], m.smooth[0], m.peak[0], m.peakDb })
        EXPECT_TRUE (std::isfinite (v));

    EditorMeters::RowActivity rows;
    rows.update (0, std::nanf (""));
    rows.update (1, 0.5f);
    EXPECT_EQ (rows.pulse[0], 0.0f);
    EXPECT_GT (rows.pulse[1], 0.0f);
}

TEST (EditorRefresh, OneAnimationLogLineEvery150ShowingTicks)
{
    VantrelAudioProcessor processor;
    OpenEditor editor (processor);
    const int before = readLogLines().size();
    for (int t = 0; t < 300; ++t)
    {
        editor.nowMs += 33.0;
        editor->tick();
    }
    const auto lines = readLogLines();
    int anim = 0;
    for (int i = findLogLine (lines, "ANIM playing=0", before); i >= 0; i = findLogLine (lines, "ANIM playing=0", i + 1))
        ++anim;
    EXPECT_EQ (anim, 2);
    EXPECT_TRUE (lines[findLogLine (lines, "ANIM", before)].contains (" | 8:st"));
}

TEST (EditorRefresh, AnIdleRowIsNotRepaintedWhileTheHostIsStopped)
{
    EditorProcessor processor;
    for (int lane = 0; lane < 9; ++lane)
        processor.installPreparedSampleForTesting (lane, silentLoop (1));
    OpenEditor editor (processor);
    editor.showing = false;   // the figures stay at rest
    editor->tick();
    EXPECT_TRUE (editor->rowRepaintArea (3, -1.0f).isEmpty());
    EXPECT_FALSE (editor->rowRepaintArea (3, 0.25f).isEmpty());   // its play head moves
    // The selected row's lane only when its still picture changes.
    EXPECT_TRUE (editor->rowRepaintArea (0, -1.0f).isEmpty());
    editor->fadeInDial.setValue (0.3, juce::dontSendNotification);
    EXPECT_FALSE (editor->rowRepaintArea (0, -1.0f).isEmpty());
    EXPECT_TRUE (editor->rowRepaintArea (0, -1.0f).isEmpty());
}

TEST (EditorRefresh, ATickRepaintsEveryPixelItChangesInTheRows)
{
    // Glow rings growing, fading and moving with the phase, and play heads moving, at the smallest
    // window (the thickest ring in design units) and at the opening size.
    const ControlPainting::ScopedFrozenAnimationClock still (5.0);
    for (auto [width, height] : { std::pair { 1000, 513 }, std::pair { 1536, 787 } })
    {
        EditorProcessor processor;
        for (int lane = 0; lane < 9; ++lane)
            processor.installPreparedSampleForTesting (lane, silentLoop (1));
        processor.hostPlaying = true;
        OpenEditor editor (processor);
        editor.showing = false;
        editor->setSize (width, height);
        const auto step = [&] (float level, float position) {
            for (size_t lane = 0; lane < 9; ++lane)
            {
                processor.meters.laneLevel[lane] = lane % 2 == 0 ? level : 0.0f;
                processor.playPosition[lane] = position + 0.05f * (float) lane;
            }
            editor->tick();
            return std::pair { snapshot (*editor), editor->lastRowRepaint };
        };
        for (auto [from, to] : { std::pair { 0.0f, 1.0f }, std::pair { 1.0f, 1.0f }, std::pair { 1.0f, 0.0f } })
        {
            for (int i = 0; i < 8; ++i)
                step (from, 0.1f);
            const auto before = step (from, 0.1f).first;
            const auto [after, repainted] = step (to, 0.3f);
            const auto [changed, outside] = changedPixels (before, after, editor->frame().enclosing (0, 140, 1752, 510), repainted);
            EXPECT_GT (changed, 500) << width << " level " << from << " to " << to;
            EXPECT_EQ (outside, 0) << width << " level " << from << " to " << to;
        }
    }
}

TEST (EditorRefresh, TheMasterMeterRepaintsOnlyThePartWhoseReadingChanged)
{
    // Each part's key changes whenever its pixels do, and a part's pixels stay within its area:
    // a tick that repaints the changed parts alone misses nothing.
    atSmallestAndOpeningSize ([] (OpenEditor& editor, int width) {
        const auto f = editor->frame();
        const auto pixels = [&f] (juce::Rectangle<float> a) { return f.truncated (a.getX(), a.getY(), a.getWidth(), a.getHeight()); };
        const auto whole = f.enclosing (1580.0f, 370.0f, 174.0f, 142.0f);
        using Change = std::function<void (EditorMeters::Master&)>;
        const std::pair<const char*, Change> changes[] = {
            { "bars", [] (auto& m) { m.level = { 0.5f, 0.7f }; } },
            { "ring", [] (auto& m) { m.smooth = { 0.5f, 0.3f }; } },
            { "peak marks", [] (auto& m) { m.peak = { 0.6f, 0.8f }; } },
            { "peak text", [] (auto& m) { m.peakDb = -3.2f; } },
            { "clip light", [] (auto& m) { m.clipTicks = 3; m.level = { 1.0f, 1.0f }; m.smooth = { 1.0f, 1.0f }; } },
        };
        for (const auto& [name, change] : changes)
        {
            editor->master = {};
            editor->master.level = editor->master.smooth = { 0.2f, 0.2f };
            const auto before = snapshot (*editor);
            const auto ringBefore = editor->masterRingSegments();
            const auto barsBefore = editor->masterBarsKey();
            change (editor->master);
            const auto after = snapshot (*editor);
            auto repainted = editor->masterRingRepaintArea (ringBefore, editor->masterRingSegments());
            if (editor->masterBarsKey() != barsBefore)
                repainted.add (pixels (VantrelAudioProcessorEditor::masterBarsArea));
            const auto [changed, outside] = changedPixels (before, after, whole, repainted);
            EXPECT_GT (changed, 10) << width << " " << name;
            EXPECT_EQ (outside, 0) << width << " " << name;
        }
        // One more lit segment repaints that segment, not the ring.
        editor->master.smooth = { 0.2f, 0.2f };
        const auto shown = editor->masterRingSegments();
        editor->master.smooth = { 0.23f, 0.2f };
        const auto one = editor->masterRingRepaintArea (shown, editor->masterRingSegments()).getBounds();
        const auto ring = pixels (VantrelAudioProcessorEditor::masterRingArea);
        EXPECT_LT (10 * one.getWidth() * one.getHeight(), ring.getWidth() * ring.getHeight()) << width;
    });
}

TEST (EditorRefresh, ABlinkOfStillPlatesRepaintsOnlyTheEyes)
{
    // Plates drawn in one pose change between frames of a blink only where the lids go; drawing
    // them over the artwork, or giving it back, changes them all over.
    atSmallestAndOpeningSize ([] (OpenEditor& editor, int width) {
        const auto f = editor->frame();
        const juce::Rectangle<int> plates[] = { f.enclosing (1534, 145, 216, 210), f.enclosing (6, 650, 212, 240) };
        const auto pose = editor->bouncePose();
        EXPECT_TRUE (editor->bounceRepaintArea (false, pose).isEmpty()) << width;
        auto before = snapshot (*editor);
        for (float blinkClock : { 0.02f, 0.07f, 0.15f, 0.25f })
        {
            editor->generateBounce.blinkClock = blinkClock;
            const bool drawnBefore = blinkClock > 0.02f;
            const auto repainted = editor->bounceRepaintArea (drawnBefore, pose);
            auto after = snapshot (*editor);
            for (const auto& plate : plates)
            {
                const auto [changed, outside] = changedPixels (before, after, plate, repainted);
                EXPECT_GT (changed, 10) << width << " " << blinkClock;
                EXPECT_EQ (outside, 0) << width << " " << blinkClock;
            }
            int area = 0;
            for (const auto& r : repainted)
                area += r.getWidth() * r.getHeight();
            EXPECT_EQ (area * 10 < plates[0].getWidth() * plates[0].getHeight(), drawnBefore) << width << " " << blinkClock;
            before = std::move (after);
        }
    });
}

TEST (EditorRefresh, ASteadyGlowRingIsRepaintedOnlyWhenItChangesVisibly)
{
    EditorProcessor processor;
    OpenEditor editor (processor);
    editor.showing = false;
    editor->tick();
    int repainted = 0;
    for (int t = 0; t < 60; ++t)
    {
        editor->rowActivity.pulse[3] = 1.0f;   // a loud loop: only the glow's slow phase moves
        editor->glowPhase += 0.13f;
        repainted += editor->rowRepaintArea (3, -1.0f).isEmpty() ? 0 : 1;
    }
    EXPECT_GT (repainted, 2);
    EXPECT_LT (repainted, 30);
    editor->rowActivity.pulse[3] = 0.0f;
    EXPECT_FALSE (editor->rowRepaintArea (3, -1.0f).isEmpty()) << "the ring going out is repainted";
    EXPECT_TRUE (editor->rowRepaintArea (3, -1.0f).isEmpty());
}

TEST (EditorRefresh, ATickRepaintsEverythingTheClockAndTheBeatMoveInTheWindowsOwnDrawing)
{
    // The controls repaint themselves; the logo and the sprites are the window's to repaint.
    for (auto [width, height] : { std::pair { 1000, 513 }, std::pair { 1536, 787 } })
    {
        EditorProcessor processor;
        OpenEditor editor (processor);
        editor->setSize (width, height);
        juce::RectangleList<int> allowed;
        const auto at = [&] (double seconds, float beat) {
            const ControlPainting::ScopedFrozenAnimationClock clock (seconds);
            processor.beatPhase = beat;
            allowed = editor->advanceSprites();
            for (auto* child : editor->getChildren())
                if (child->isVisible())
                    allowed.add (child->getBounds());
            return snapshot (*editor);
        };
        auto before = at (5.0, 0.1f);
        for (auto [seconds, beat] : { std::pair { 5.9, 0.6f }, std::pair { 7.1, 0.95f }, std::pair { 8.6, 0.35f } })
        {
            const auto after = at (seconds, beat);
            const auto [moved, outside] = changedPixels (before, after, { width, height }, allowed);
            EXPECT_GT (moved, 1000) << width << " at " << seconds;
            EXPECT_EQ (outside, 0) << width << " at " << seconds;
            before = after;
        }
    }
}

TEST (EditorRefresh, ALoadTilesFrameLeavesWhatAFullPaintWould)
{
    // A frame repaints only where the magnifier was shown and goes. After it the tile must look as
    // painted whole, also when a paint that reached part of it (another control's repaint) left
    // an older pose showing beside a newer one.
    for (auto [width, height] : { std::pair { 1000, 513 }, std::pair { 1536, 787 }, std::pair { 5120, 2880 } })
    {
        EditorProcessor processor;
        OpenEditor editor (processor);
        editor->setSize (width, height);
        auto& lens = editor->rows[2].loadButton;
        const auto whole = lens.getLocalBounds();
        const auto paintAt = [&lens] (juce::Image& screen, double seconds, const juce::RectangleList<int>& area) {
            const ControlPainting::ScopedFrozenAnimationClock clock (seconds);
            for (const auto& r : area)
                screen.clear (r);
            juce::Graphics g (screen);
            g.reduceClipRegion (area);
            lens.paintEntireComponent (g, false);
        };
        juce::Image screen (juce::Image::ARGB, whole.getWidth(), whole.getHeight(), true);
        paintAt (screen, 5.0, whole);
        double seconds = 5.0;
        const juce::Rectangle<int> partPaints[] = { {}, whole.withWidth (whole.getWidth() / 2), whole.withTrimmedTop (whole.getHeight() / 3),
                                                     whole.reduced (whole.getWidth() / 3), whole };
        for (const auto& part : partPaints)
        {
            if (! part.isEmpty())
                paintAt (screen, seconds += 0.4, part);
            juce::Rectangle<int> frame;
            {
                const ControlPainting::ScopedFrozenAnimationClock clock (seconds += 0.3);
                frame = lens.animation.movingArea();
            }
            paintAt (screen, seconds, frame);
            juce::Image full (juce::Image::ARGB, whole.getWidth(), whole.getHeight(), true);
            paintAt (full, seconds, whole);
            EXPECT_EQ (changedPixels (screen, full, whole, whole).first, 0) << width << " after a paint of " << part.toString();
            if (part.isEmpty() || part == whole)
            {
                EXPECT_LT (frame.getWidth() * frame.getHeight() * 10, whole.getWidth() * whole.getHeight() * 7) << width;
            }
        }
    }
}

TEST (EditorRefresh, ARowsOutlinesStayOutOfItsFramesHollow)
{
    // A repaint within a strip's hollow leaves out the row's outlines: glow rings at full pulse
    // and both selection outlines must change no pixel there, and the hollow must be most of it.
    atSmallestAndOpeningSize ([] (OpenEditor& editor, int width) {
        editor->spriteSeconds = 5.0;
        editor->selectedRow = 0;
        const auto plain = snapshot (*editor);
        for (int r = 0; r < EditorLayout::rowCount; ++r)
            editor->ringShown[(size_t) r] = EditorMeters::RingGlow::forPulse (1.0f, r, 0.0f);
        editor->rowSelected = { false, false, false, false, true, false, false, false, true };
        const auto framed = snapshot (*editor);
        const auto f = editor->frame();
        for (int row = 0; row < EditorLayout::rowCount; ++row)
        {
            const auto strip = EditorLayout::rowStrip (row);
            const auto all = f.enclosing (strip.getX() - 10.0f, strip.getY() - 10.0f, strip.getWidth() + 20.0f, strip.getHeight() + 20.0f);
            const auto hollow = editor->rowFrameHollow (row);
            juce::RectangleList<int> beyond (all);
            beyond.subtract (hollow);
            const auto [changed, outside] = changedPixels (plain, framed, all, beyond);
            EXPECT_GT (changed, 100) << width << " row " << row;
            EXPECT_EQ (outside, 0) << width << " row " << row;
            const auto stripPixels = f.enclosing (strip.getX(), strip.getY(), strip.getWidth(), strip.getHeight());
            EXPECT_GT (hollow.getWidth() * hollow.getHeight() * 2, stripPixels.getWidth() * stripPixels.getHeight()) << width;
        }
    });
}

TEST (EditorRefresh, FollowsRowOrderAndGenerationHistory)
{
    EditorProcessor processor;
    OpenEditor editor (processor);
    editor->tick();
    EXPECT_FALSE (editor->generateUndoButton.isEnabled());
    EXPECT_NEAR (editor->generateUndoButton.getAlpha(), 0.38f, 0.01f);

    editor->draggedRow = 2;
    processor.setRowOrderForTest ({ 1, 0, 2, 3, 4, 5, 6, 7, 8 });
    editor->tick();
    EXPECT_EQ (editor->rowChannel[0], 0);   // waits for the row drag to end
    editor->draggedRow = -1;
    editor->tick();
    EXPECT_EQ (editor->rowChannel[0], 1);
    EXPECT_EQ (editor->rows[0].nameLabel.getText(), "CLAP");

    processor.grooveSettings.setGenerateQuantize (7);
    editor->tick();
    EXPECT_EQ (editor->syncButton.getButtonText(), "SYNC: NOW");
    processor.grooveSettings.setGenerateQuantize (-2);
    editor->tick();
    EXPECT_EQ (editor->syncButton.getButtonText(), "SYNC: 1/16");
}

//==============================================================================
// A real window on an X display (a private Xvfb when DISPLAY is unset). The framework connects to
// a display once per process, so this runs in a process of its own, as ctest runs every test.
TEST (EditorOnScreen, TheWindowOnScreenShowsWhatTheHeadlessDrawingShowsAndAnimates)
{
    // Outlives the framework's connection, which closes when the test environment ends.
    static VirtualDisplay display;
    if (! display.isReady())
        GTEST_SKIP() << "no real window without a display: " << display.problem();
    VirtualDisplay::ignoreXErrors();

    EditorProcessor processor;
    processor.installPreparedSampleForTesting (0, silentLoop (2));
    std::unique_ptr<VantrelAudioProcessorEditor> editor (dynamic_cast<VantrelAudioProcessorEditor*> (processor.createEditor()));
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    auto* peer = editor->getPeer();
    if (peer == nullptr || peer->getNativeHandle() == nullptr)
    {
        processor.editorBeingDeleted (editor.get());
        GTEST_SKIP() << "this process reached for a display before one was started; run the test on its own";
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (600);

    EXPECT_TRUE (editor->isShowing());
    EXPECT_GT (editor->lastTickMs, 0.0);   // the refresh ran with the window showing: the animation moves

    const auto onScreen = VirtualDisplay::grabWindow (peer->getNativeHandle(), editor->getWidth(), editor->getHeight());
    ASSERT_TRUE (onScreen.isValid());
    const auto drawn = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    // Still areas (the waveform lanes, the panels, the top bar's right half) match within rounding.
    const auto f = editor->frame();
    for (const auto& area : { f.designRect (362, 149, 824, 440), f.designRect (220, 655, 880, 228), f.designRect (955, 10, 780, 40) })
    {
        double difference = 0.0;
        int pixels = 0;
        for (int y = area.getY(); y < area.getBottom(); y += 3)
            for (int x = area.getX(); x < area.getRight(); x += 3, ++pixels)
            {
                const auto a = onScreen.getPixelAt (x, y), b = drawn.getPixelAt (x, y);
                difference += std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
            }
        EXPECT_LT (difference / (3.0 * pixels), 2.0) << area.toString();
    }
    processor.editorBeingDeleted (editor.get());
}
