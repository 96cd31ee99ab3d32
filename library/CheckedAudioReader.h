#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/* Audio file headers come from anywhere: these checks keep a hostile header from blocking,
   hanging or blowing up whoever reads the file. */

/** The path names a regular file (or a link to one): not a folder, FIFO or device, which could
    block an open or a read for ever. */
bool isRegularFile (const juce::File& file);

/** The reader's figures are ones the framework's readers can work with: a finite positive rate,
    at least one sample, 1..64 channels and at most 64 bits per sample (wider frames make some
    readers loop without progress). */
bool hasSaneHeader (const juce::AudioFormatReader& reader);

/** A reader for a regular file with a sane header, or null. */
std::unique_ptr<juce::AudioFormatReader> openCheckedReader (juce::AudioFormatManager& formats,
                                                            const juce::File& file);
