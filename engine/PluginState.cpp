/*
 * Turns the plugin's settings, packs and lanes into one XML tree plus packed audio, and back
 * again. Saving copies the shared lane data under laneLock and encodes the copies after releasing
 * it. Loading parses first, then holds stateRestoreMutex while packs, global settings and lanes
 * are applied in that order, each lane publishing its own snapshot before a final one covers the
 * sequencer. A failed save hands back an empty block, while a failed load is logged and leaves
 * what was already applied in place.
 */
#include "engine/LaneAccess.h"

#include "engine/LaneStateXml.h"
#include "engine/StateBlob.h"

using namespace StateBlob;

namespace
{
// Written into every saved state; a state with a lower number does not set swing, step count or
// sample paths when it is loaded.
constexpr int stateVersion = 14;
constexpr int maxPackElements = 1024;
// A state may name the same lane more than once, and later elements are applied over earlier ones;
// with nine lanes the limit is 72.
constexpr int maxTuneElements = 8 * laneCount;
const std::array<int, laneCount> defaultRowOrder { 0, 5, 2, 1, 3, 4, 6, 7, 8 };
// A lane writes 50 elements besides its log's ops: the writer stays within what the reader takes.
static_assert (1 + maxPackElements + laneCount * (50 + maxLogOps) <= maxElements);

/** A file only from an absolute path; a relative, Windows or "~" path is treated as missing. */
std::optional<juce::File> absoluteFile (const juce::String& path)
{
    // Checked before the File is built, since juce::File expects an absolute path; an empty string
    // fails here too.
    if (! path.startsWithChar ('/'))
        return std::nullopt;
    return juce::File (path);
}

/** Whole disks and home folders are never indexed because a state named them. */
bool isReasonablePackFolder (const juce::File& folder)
{
    return folder != juce::File ("/") && folder != juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

std::array<int, laneCount> readRowOrder (const juce::XmlElement& root)
{
    auto order = defaultRowOrder;
    const auto tokens = juce::StringArray::fromTokens (root.getStringAttribute ("rowOrder"), ",", "");
    // The list counts only when it has one entry per lane: a missing attribute or eight entries
    // leave the default order.
    if (tokens.size() == laneCount)
        for (int r = 0; r < laneCount; ++r)
            order[(size_t) r] = (int) parseInteger (tokens[r].getCharPointer(), 0, -1, laneCount);
    return order;
}
} // namespace

void VantrelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    try
    {
        juce::XmlElement root (rootTag);
        root.setAttribute ("stateVersion", stateVersion);
        root.setAttribute ("grooveStyle", grooveSettings.grooveStyle());
        root.setAttribute ("masterGain", (double) grooveSettings.masterGain());
        root.setAttribute ("generateQuantize", grooveSettings.generateQuantize());
        root.setAttribute ("swing", (double) grooveSettings.swing());
        root.setAttribute ("swingUser", grooveSettings.swingUser() ? 1 : 0);
        root.setAttribute ("stepCount", grooveSettings.stepCount());

        // The lanes are copied under the lock and written after it: their audio buffers are shared
        // and never changed once published, so encoding them keeps neither the editor nor the
        // workers waiting.
        std::array<LaneState, laneCount> laneCopies;
        std::array<FxSlot, laneCount> stereo;
        {
            // Row order, pack numbers, lanes and stereo slots are all read under this one lock, so
            // the saved parts belong to the same moment.
            const juce::ScopedLock lock (laneStore.laneLock);
            juce::StringArray order;
            for (int lane : laneStore.rowOrder)
                order.add (juce::String (lane));
            root.setAttribute ("rowOrder", order.joinIntoString (","));

            // Packs are saved by their position among the live ones.
            sampleLibrary.readTables ([&root] (const LibraryTables& library)
            {
                const auto& scopes = library.scopes;
                // Maps a library index to its saved number. With folders 0, 1 and 2 where 1 is not
                // live, the map is 0 to 0 and 2 to 1.
                std::map<int32_t, int> numbers;
                for (int32_t i = 0; i < (int32_t) library.packFolders.size(); ++i)
                    if (library.isLivePack (i))
                        numbers.emplace (i, (int) numbers.size());
                // The single number is read back only when "scopes" is absent; no live selection,
                // or several selected packs, give -1.
                const bool single = scopes.size() == 1 && numbers.count (*scopes.begin()) != 0;
                root.setAttribute ("scope", single ? numbers[*scopes.begin()] : -1);
                juce::StringArray selected;
                for (int32_t pack : scopes)
                    if (numbers.count (pack) != 0)
                        selected.add (juce::String (numbers[pack]));
                root.setAttribute ("scopes", selected.joinIntoString (","));

                // The map runs in ascending index order, the order the numbers were given in, so
                // the n-th PACK element is pack n; restorePacks relies on this by counting
                // elements.
                for (const auto& [pack, number] : numbers)
                    root.createNewChildElement ("PACK")->setAttribute ("path", library.packFolders[(size_t) pack].getFullPathName());
            });
            laneCopies = laneStore.lanes;
            for (int lane = 0; lane < laneCount; ++lane)
                stereo[(size_t) lane] = stereoSlotFromHostParameters (lane);
        }
        // One budget and one blob writer serve all lanes in turn, so the size limit holds for the
        // state as a whole.
        AudioTextBudget budget { audioTextBudget, {} };
        StateBlobWriter blob;
        for (int lane = 0; lane < laneCount; ++lane)
            root.addChildElement (writeLaneElement (laneCopies[(size_t) lane], lane, stereo[(size_t) lane], budget, blob).release());
        for (const auto& block : budget.skipped)
            writeLog ("STATE SAVE  " + block + " left out: the state's audio is over its size budget");
        for (const auto& log : budget.folded)
            writeLog ("STATE SAVE  " + log);
        blob.write (root, destData);
    }
    catch (const std::exception& e)
    {
        // Drops anything already written, so the host does not store half a state.
        destData.reset();
        writeLog (juce::String ("STATE SAVE failed: ") + e.what());
    }
}

void VantrelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A negative size must stop here, because the cast to size_t would turn it into a huge length.
    if (sizeInBytes > 0)
        restoreState (data, (size_t) sizeInBytes);
}

// Returns false only when parsing yields no root element; an exception while parsing or applying
// is logged and still returns true.
bool VantrelAudioProcessor::restoreState (const void* data, size_t size)
{
    const LoadNotes notes;   // what the readers refuse or clamp, logged once per load
    try
    {
        auto state = parse (data, size);
        if (state.root == nullptr)
        {
            writeLog ("STATE LOAD refused: the data is not a Quillmoth state");
            return false;
        }
        // Taken after parsing, so refused data never waits for it, and then held until every lane
        // has been applied.
        const std::lock_guard<std::mutex> noGeneration (stateRestoreMutex);
        applyState (*state.root, state.audio);
        for (const auto& line : notes.lines())
            writeLog ("STATE LOAD  " + line);
    }
    catch (const std::exception& e)
    {
        writeLog (juce::String ("STATE LOAD failed: ") + e.what());
    }
    catch (...)
    {
        writeLog ("STATE LOAD failed");
    }
    return true;
}

void VantrelAudioProcessor::applyState (const juce::XmlElement& root, TakenAudio& audio)
{
    // A state without a version reads as 0 and is treated as older than every numbered one.
    const int version = readInt (root, "stateVersion", 0);
    restorePacks (root);

    const auto order = readRowOrder (root);
    setRowOrder (order);
    grooveSettings.setGrooveStyle (readIntClamped (root, "grooveStyle", 0, 0, 3));
    saveGlobalLibrary();
    grooveSettings.setMasterGain (readFloat (root, "masterGain", 1.0f, 0.0f, 4.0f));
    grooveSettings.setGenerateQuantize (3);

    if (version >= stateVersion)
    {
        grooveSettings.setSwing (readFloat (root, "swing", 0.0f, 0.0f, 1.0f));
        grooveSettings.setSwingUser (readBool (root, "swingUser", false));
        setStepCount (readInt (root, "stepCount", 32));
    }

    int applied = 0;
    for (const auto* tune : root.getChildWithTagNameIterator ("TUNE"))
    {
        const int lane = readInt (*tune, "channel", -1);
        if (! isValidLane (lane))
            continue;
        // Only elements with a valid lane are counted, so the 73rd of those ends the loop and
        // earlier ones stay applied.
        if (++applied > maxTuneElements)
        {
            writeLog ("STATE LOAD  lane elements past " + juce::String (maxTuneElements) + " ignored");
            break;
        }
        restoreLane (lane, *tune, version, audio);
    }

    {
        const juce::ScopedLock lock (laneStore.laneLock);
        bumpCounter (laneStore.sequencerCounter);
        publishSnapshot();
    }
    if (applied > 0)
        requestReRender();
    offlineStartArmed.store (true);
}

// Saved positions become paths first and library indices last, because a pack's index in the
// current library need not match its position in the state.
void VantrelAudioProcessor::restorePacks (const juce::XmlElement& root)
{
    std::set<int> positions;
    // The list wins whenever it is present, even empty, which then selects nothing; "scope" serves
    // states without it.
    if (root.hasAttribute ("scopes"))
    {
        // The bounds -1 and 1024 lie just outside the positions 0 to 1023 counted below, so
        // neither can select a pack.
        for (const auto& token : juce::StringArray::fromTokens (root.getStringAttribute ("scopes"), ",", ""))
            if (token.trim().isNotEmpty())
                positions.insert ((int) parseInteger (token.getCharPointer(), -1, -1, maxPackElements));
    }
    else if (const int scope = readInt (root, "scope", -1); scope >= 0)
        positions.insert (scope);

    juce::StringArray selectedPaths;
    int number = 0;
    for (const auto* pack : root.getChildWithTagNameIterator ("PACK"))
    {
        if (number >= maxPackElements)
        {
            writeLog ("STATE LOAD  packs past " + juce::String (maxPackElements) + " ignored");
            break;
        }
        const auto folder = absoluteFile (pack->getStringAttribute ("path"));
        if (folder && positions.count (number) != 0)
            selectedPaths.add (folder->getFullPathName());
        // Counts refused folders too, so later positions still line up: "2" means the third PACK
        // element even if the first has a relative path.
        ++number;
        if (folder && isReasonablePackFolder (*folder))
            addPack (*folder, false);
    }

    const auto selected = sampleLibrary.readTables ([&selectedPaths] (const LibraryTables& library)
    {
        std::vector<int32_t> packs;
        // A selected path whose folder was not added, or is no longer live, finds no match here
        // and drops out of the selection.
        for (int32_t i = 0; i < (int32_t) library.packFolders.size(); ++i)
            if (library.isLivePack (i) && selectedPaths.contains (library.packFolders[(size_t) i].getFullPathName()))
                packs.push_back (i);
        return packs;
    });
    setScopes (selected);
}

void VantrelAudioProcessor::restoreLane (int lane, const juce::XmlElement& tune, int version, TakenAudio& audio)
{
    const auto path = tune.getStringAttribute ("samplePath");
    if (version >= stateVersion && path.isNotEmpty())
    {
        const auto file = absoluteFile (path);
        // Runs before laneLock is taken below, so this function does not hold the lock while the
        // file loads; on failure the lane's other settings are still restored.
        if (! file || ! loadLaneSample (lane, *file, readPreparedRole (tune)))
            writeLog ("STATE LOAD  lane " + juce::String (lane) + " keeps its sample: cannot load " + path);
    }

    const juce::ScopedLock lock (laneStore.laneLock);
    auto& l = laneStore.lanes[(size_t) lane];
    readLaneSound (l, lane, tune);
    // Must follow readLaneSound, which fills the slot. Saving takes the stereo slot from the host
    // parameters, so without this push the next save would write the old values.
    pushStereoSlotToHostParameters (lane, l.fxSlots[(size_t) fxStereo], false);
    readLaneSlip (l, tune);
    readLaneRest (l, lane, tune, version, audio);
    try
    {
        // Has its own try so that a failing log costs this lane only the replay: its settings are
        // still published and the remaining lanes still load.
        replayLoadedEditLog (l);
    }
    catch (const std::exception& e)
    {
        writeLog ("STATE LOAD  lane " + juce::String (lane) + " edit log not replayed: " + e.what());
    }
    bumpCounter (l.restartCounter);
    publishSnapshot();
}
