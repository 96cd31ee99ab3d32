/*
 * Maps uniform random draws to a groove style, fills and swing, and applies them to the groove
 * settings. A style drawn ahead waits in the generation protocol until applyGrooveSettings() takes
 * it.
 */
#include "generation/GrooveStyle.h"

#include "generation/GrooveGenerator.h"

// Style 3 is the house groove most packs are made for; the others add variety now and then.
const std::array<GrooveStyleBand, 4> grooveStyleBands { {
    { 0.70f, 3 },
    { 0.82f, 0 },
    { 0.92f, 1 },
    { 2.0f, 2 },
} };

const float grooveFillsChance = 0.40f;

const std::array<float, 4> grooveSwingByStyle { 0.22f, 0.18f, 0.30f, 0.27f };

int grooveStyleForDraw (float draw) noexcept
{
    // The first bound above the draw wins: 0.75 is not below 0.70 but is below 0.82, which gives
    // style 0, a 12 % chance.
    for (const auto& band : grooveStyleBands)
        if (draw < band.below)
            return band.style;
    return grooveStyleBands.back().style;
}

bool grooveFillsForDraw (float draw) noexcept
{
    return draw < grooveFillsChance;
}

float grooveSwingForStyle (int style) noexcept
{
    // The unsigned cast turns a negative style into a huge number, so one comparison covers both
    // ends of the range.
    return (unsigned) style < grooveSwingByStyle.size() ? grooveSwingByStyle[(size_t) style] : grooveSwingByStyle[0];
}

void GrooveGenerator::pickGrooveStyle()
{
    const int style = grooveStyleForDraw (generationRandom.nextFloat());
    const bool fills = grooveFillsForDraw (generationRandom.nextFloat());
    generationProtocol.drawNext (style, fills);
}

void GrooveGenerator::applyGrooveSettings()
{
    int s = generationProtocol.takePendingStyle();
    // A negative value means no style was waiting, so one is drawn and taken straight away.
    if (s < 0)
    {
        pickGrooveStyle();
        s = generationProtocol.takePendingStyle();
    }
    const int style = s < 0 ? 0 : juce::jlimit (0, 3, s);
    grooveSettings.setGrooveStyle (style);
    grooveSettings.setGrooveFills (generationProtocol.pendingFills());
    if (! grooveSettings.swingUser())
        grooveSettings.setSwing (grooveSwingForStyle (style));
    grooveSettings.setStepCount (32);
}
