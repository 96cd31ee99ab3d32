#include "engine/VantrelAudioProcessor.h"

#include "engine/StateBlob.h"
#include "library/SafeFileAccess.h"
#include "platform/FileStatus.h"

namespace
{
// The largest state the writer makes: its audio budget plus everything else, which is small.
constexpr juce::int64 maxGrooveFileBytes = StateBlob::audioTextBudget + (juce::int64 (64) << 20);
} // namespace

bool VantrelAudioProcessor::saveGrooveFile (const juce::File& file)
{
    juce::MemoryBlock blob;
    getStateInformation (blob);
    if (blob.isEmpty())
        return false;

    const auto target = file.withFileExtension ("qmgroove");
    // Replacing the file would leave a writable one where the user locked theirs.
    if (isReadOnlyFile (target))
    {
        writeLog ("GROOVE SAVE refused: " + target.getFullPathName() + " is read-only");
        return false;
    }
    if (! replaceFileAtomically (target, blob.getData(), blob.getSize()))
    {
        writeLog ("GROOVE SAVE failed: " + target.getFullPathName());
        return false;
    }
    return true;
}

bool VantrelAudioProcessor::loadGrooveFile (const juce::File& file)
{
    const auto bytes = readBoundedRegularFile (file, maxGrooveFileBytes);
    if (bytes && ! bytes->isEmpty() && restoreState (bytes->getData(), bytes->getSize()))
        return true;
    writeLog ("GROOVE LOAD refused: " + file.getFullPathName() + " is not a readable groove file");
    return false;
}
