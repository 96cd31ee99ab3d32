// The control kit's per-frame costs: the nine channel figures and the GENERATE bounce at the
// largest step the timer hands them, and one frame of the 24 widgets that animate all the time
// (ADD PACKS, nine LOAD lenses, nine DRAG buttons, five pills) at the design scale and the largest.
#include "ui/controls/ChannelAnimation.h"
#include "ui/controls/FolderAndLensButtons.h"
#include "ui/controls/GenerateBounce.h"
#include "ui/controls/Painting.h"
#include "ui/controls/VantrelDragButton.h"
#include "ui/controls/VantrelExportPill.h"
#include "ui/controls/WindowScale.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
void channelAnimationAdvance (benchmark::State& state)
{
    // Every object is built before the timed loop, so the measurement covers advancing an already
    // armed animation, not setting it up.
    ChannelAnimation animation;
    std::array<ChannelFigureInput, 9> inputs;
    for (size_t r = 0; r < inputs.size(); ++r)
        inputs[r] = { 0.2f, 0.7f, 0.3f, 0.2f, 0.1f, true, false, true };
    animation.armGenerateAll ({});
    double beat = 0.0;
    for (auto _ : state)
    {
        // The beat position steps through 0.2, 0.4, 0.6, 0.8 and back to 0. Only the wrapped value
        // is below 0.2, so the first channel gets a full peak on one frame in five and 0.1 on the
        // others.
        beat = std::fmod (beat + 0.2, 1.0);
        inputs[0].peak = beat < 0.2 ? 1.0f : 0.1f;
        animation.advance (0.1f, inputs, beat);
        benchmark::DoNotOptimize (animation.figures[8].offsetY);
    }
}
BENCHMARK (channelAnimationAdvance);

void generateBounceAdvance (benchmark::State& state)
{
    GenerateBounce bounce ([] { return 0.5f; });
    int frame = 0;
    for (auto _ : state)
    {
        // The counter is raised before the test, so the first kick comes on frame 40. Kicks are
        // then 40 * 0.033 = 1.32 of animation time apart, which keeps fresh motion in a run of any
        // length.
        if (++frame % 40 == 0)
            bounce.kick (1.0f);
        bounce.advance (0.033f);
        benchmark::DoNotOptimize (bounce.s0.pos);
    }
}
BENCHMARK (generateBounceAdvance);

/** The 24 widgets at their design sizes times the scale, each painted where it sits. */
void animatedWidgetsFrame (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const float s = state.range (0) == 0 ? 1.0f : WindowScale::largest();
    // Declared before the widget list so that it is destroyed after it: each widget can then
    // detach from a parent that still exists.
    juce::Component editor;
    editor.setSize (juce::roundToInt (WindowScale::designWidth * s), juce::roundToInt (WindowScale::designHeight * s));
    ControlPainting::setDesignScale (editor, s);
    std::vector<std::unique_ptr<juce::Component>> widgets;
    auto place = [&widgets, &editor, s] (std::unique_ptr<juce::Component> c, float x, float y, float w, float h)
    {
        // Adding by reference leaves ownership with the caller. Moving the pointer into the list
        // keeps the component's address, so the parent's child entry stays valid even when the
        // list grows.
        editor.addAndMakeVisible (*c);
        c->setBounds (juce::roundToInt (x * s), juce::roundToInt (y * s), juce::roundToInt (w * s), juce::roundToInt (h * s));
        widgets.push_back (std::move (c));
    };
    place (std::make_unique<VantrelFolderButton> ("ADD PACKS"), 1615, 8, 125, 44);
    const juce::Colour accents[] = { juce::Colour (0xffec328f), juce::Colour (0xff3fd9f0), juce::Colour (0xff3cf44a) };
    // k % 3 yields three columns, at x 1284, 1394 and 1504. The fourth and fifth pills share the
    // first two places and are painted over them, at full paint cost.
    for (int k = 0; k < 5; ++k)
        place (std::make_unique<VantrelExportPill> ("PILL", k, accents[k % 3], "DRAG TO", "EXPORT"), 1284.0f + 110 * (k % 3), 8, 106, 44);
    for (int r = 0; r < 9; ++r)
    {
        const float top = 146.0f + 56.0f * (float) r;
        place (std::make_unique<VantrelLensButton>(), 18, top + 4, 46, 46);
        place (std::make_unique<VantrelDragButton>(), 1424, top + 9, 52, 36);
    }

    juce::Image window (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (window);
        for (auto& w : widgets)
        {
            // Restores origin and clip after each widget; without it the offsets would add up and
            // the clips would shrink to nothing. The origin moves first because the clip is given
            // in the widget's own coordinates.
            juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (w->getPosition());
            g.reduceClipRegion (w->getLocalBounds());
            w->paintEntireComponent (g, false);
        }
    }
    state.counters["widgets"] = (double) widgets.size();
}
BENCHMARK (animatedWidgetsFrame)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
} // namespace
