#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    Asking before a file is replaced. A save dialog warns about the name it returns, but the name
    is then given the right extension ("mix" becomes "mix.wav"), and that file may exist too: the
    user is asked about it here, and the card afterwards names the file actually written.
*/
namespace ReplaceQuestion
{
/** The file a save writes for the dialog's answer: the name with the extension added or replaced. */
juce::File fileToWrite (const juce::File& chosen, const juce::String& extension);

/** Whether the user must be asked before writing target: it exists and is not the file the
    dialog already warned about. */
bool needsAsking (const juce::File& chosen, const juce::File& target);

/** The question's title and message for a target file. */
juce::String title();
juce::String message (const juce::File& target);

/**
    Asks a yes-or-no question: the default shows the framework's own alert window (never the
    desktop's); tests install a `show` that answers at once. The answer is true for REPLACE.
*/
struct Presenter
{
    using Answer = std::function<void (bool replace)>;

    Presenter();

    std::function<void (const juce::String& title, const juce::String& message, juce::Component* associated, Answer answer)> show;
};

/** Calls write (target) at once when nothing would be replaced unasked, else only once the user
    answers REPLACE. A cancelled question writes nothing. */
void writeAfterAsking (Presenter& presenter, juce::Component* associated, const juce::File& chosen,
                       const juce::File& target, std::function<void (const juce::File&)> write);
} // namespace ReplaceQuestion
