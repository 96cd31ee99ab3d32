/*
 * Decides whether a save may write at once or must ask first, and carries the write through the
 * question. writeAfterAsking() checks with needsAsking(), then passes the texts and a callback to
 * the presenter's `show`, which can be swapped.
 */
#include "ui/editor/ReplaceQuestion.h"

namespace ReplaceQuestion
{
juce::File fileToWrite (const juce::File& chosen, const juce::String& extension)
{
    return chosen.withFileExtension (extension);
}

bool needsAsking (const juce::File& chosen, const juce::File& target)
{
    // Choosing "mix" with an existing "mix.wav" asks; choosing "mix.wav" itself does not.
    return target != chosen && target.exists();
}

juce::String title()
{
    return "Replace file?";
}

juce::String message (const juce::File& target)
{
    return "\"" + target.getFileName() + "\" already exists in \"" + target.getParentDirectory().getFileName()
           + "\". Replace it?";
}

Presenter::Presenter()
{
    show = [] (const juce::String& questionTitle, const juce::String& text, juce::Component* associated, Answer answer)
    {
        const auto options = juce::MessageBoxOptions()
                                 .withIconType (juce::MessageBoxIconType::WarningIcon)
                                 .withTitle (questionTitle)
                                 .withMessage (text)
                                 .withButton ("REPLACE")
                                 .withButton ("CANCEL")
                                 .withAssociatedComponent (associated);
        juce::AlertWindow::showAsync (options, [answer = std::move (answer)] (int result) {
            // Result 1 is the first button, REPLACE. Any other result is passed on as false, so
            // the caller hears of a cancel too.
            if (answer)
                answer (result == 1);
        });
    };
}

void writeAfterAsking (Presenter& presenter, juce::Component* associated, const juce::File& chosen,
                       const juce::File& target, std::function<void (const juce::File&)> write)
{
    if (! needsAsking (chosen, target))
    {
        write (target);
        return;
    }
    // The safe pointer turns null when the component is deleted. The raw pointer is kept beside it
    // only to tell a deleted owner from none given, and is never followed in the callback.
    juce::Component::SafePointer<juce::Component> owner (associated);
    presenter.show (title(), message (target), associated, [owner, associated, target, write = std::move (write)] (bool replace) {
        // The window that asked may have closed while the question was open: then nothing is written.
        if (replace && (associated == nullptr || owner != nullptr))
            write (target);
    });
}
} // namespace ReplaceQuestion
