/*
 * Gives the host one way to report: failures go to stderr at once and are counted for any(), while
 * labelled results go to stdout.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <iostream>

/** Counts failures and prints each one where it happens. */
class Failures
{
public:
    void add (const juce::String& message)
    {
        std::cerr << "FAIL: " << message << std::endl;
        ++count;
    }

    void expectEqual (const juce::String& what, const juce::String& actual, const juce::String& expected)
    {
        if (actual != expected)
            add (what + " is \"" + actual + "\", expected \"" + expected + "\"");
    }

    bool any() const noexcept { return count > 0; }

private:
    int count = 0;
};

inline void printField (const juce::String& label, const juce::String& value)
{
    /* "peak" becomes "peak:" padded to 14 columns, so the values line up. */
    std::cout << (label + ":").paddedRight (' ', 14) << value << std::endl;
}
