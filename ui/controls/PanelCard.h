#pragma once

#include <juce_graphics/juce_graphics.h>

/** The card behind the channel panels: a dark violet gradient, a violet outline and an inner line
    in the panel's accent. */
void drawPanelCard (juce::Graphics& g, juce::Rectangle<float> bounds, float corner, juce::Colour accent);
