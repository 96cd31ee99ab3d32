#include "engine/LaneAccess.h"

#include "library/NameClassification.h"

namespace
{
int effectiveCategoryOf (const LaneState& l, int lane) noexcept { return l.category >= 0 ? l.category : lane; }

bool isMelodicCategory (int category) noexcept
{
    return category == Category::bass || category == Category::synth || category == Category::vocal;
}

int targetRootFrom (int root) noexcept { return root < 0 ? -1 : std::min (root, 11); }
} // namespace

void VantrelAudioProcessor::setLaneCategory (int lane, int code)
{
    if (code < 0 || code >= Category::count)
        return;
    changeLane (lane, false, [code] (LaneState& l)
    {
        l.category = parentCategory (code);
        l.subtype = code >= Category::snare ? code : 0;
    });
}

int VantrelAudioProcessor::getLaneEffectiveCategory (int lane) const
{
    return readLane (lane, -1, [lane] (const LaneState& l) { return effectiveCategoryOf (l, lane); });
}

int VantrelAudioProcessor::getLaneDisplayCategory (int lane) const
{
    return readLane (lane, -1, [lane] (const LaneState& l) { return l.subtype != 0 ? l.subtype : effectiveCategoryOf (l, lane); });
}

bool VantrelAudioProcessor::laneHasCandidates (int lane) const
{
    return readLane (lane, false, [&] (const LaneState& l)
    {
        const int category = effectiveCategoryOf (l, lane);
        return sampleLibrary.readTables ([&] (const LibraryTables& library)
        {
            for (const auto& row : library.libraryEntries)
            {
                if (! library.scopes.empty() && library.scopes.count (row.packIndex) == 0)
                    continue;
                if (categoryMatchScore (category, l.subtype, row.category) <= 0)
                    continue;
                if (category == Category::topLoop && ! (row.isLoop && isTopLoopPath (row.file)))
                    continue;
                if (row.file.existsAsFile())
                    return true;
            }
            return false;
        });
    });
}

void VantrelAudioProcessor::setLaneDensity (int lane, float density)
{
    if (allFinite (density))
        changeLane (lane, false, [density] (LaneState& l) { l.density = juce::jlimit (0.0f, 1.0f, density); });
}

float VantrelAudioProcessor::getLaneDensity (int lane) const
{
    return readLane (lane, 0.0f, [] (const LaneState& l) { return l.density; });
}

void VantrelAudioProcessor::setLaneSemitones (int lane, int semitones)
{
    if (! isValidLane (lane))
        return;
    changeLane (lane, true, [semitones] (LaneState& l) { l.semitones = juce::jlimit (-12, 12, semitones); });
    requestReRender();
}

int VantrelAudioProcessor::getLaneSemitones (int lane) const
{
    return readLane (lane, 0, [] (const LaneState& l) { return (int) l.semitones; });
}

void VantrelAudioProcessor::lockLaneTuning (int lane, bool)
{
    if (! isValidLane (lane))
        return;
    changeLane (lane, false, [] (LaneState& l) { l.tuneLocked = true; });
    requestReRender();
}

bool VantrelAudioProcessor::isLaneTuningLocked (int lane) const
{
    return isValidLane (lane);
}

void VantrelAudioProcessor::setLaneTargetKey (int lane, int root, bool minor)
{
    if (! isValidLane (lane))
        return;
    changeLane (lane, true, [&] (LaneState& l)
    {
        l.targetRoot = targetRootFrom (root);
        l.targetMinor = minor;
        updateLaneAutoTranspose (lane);
    });
    requestReRender();
}

int VantrelAudioProcessor::getLaneTargetRoot (int lane) const
{
    return readLane (lane, -1, [] (const LaneState& l) { return (int) l.targetRoot; });
}

bool VantrelAudioProcessor::getLaneTargetMinor (int lane) const
{
    return readLane (lane, false, [] (const LaneState& l) { return l.targetMinor; });
}

void VantrelAudioProcessor::setMelodicTargetKey (int root, bool minor)
{
    {
        const juce::ScopedLock lock (laneLock);
        for (int lane = 0; lane < laneCount; ++lane)
        {
            auto& l = lanes[(size_t) lane];
            if (! isMelodicCategory (effectiveCategoryOf (l, lane)))
                continue;
            l.targetRoot = targetRootFrom (root);
            l.targetMinor = minor;
            updateLaneAutoTranspose (lane);
        }
        publishSnapshot();
    }
    requestReRender();
}

double VantrelAudioProcessor::getLaneKeyShift (int lane) const
{
    return readLane (lane, 0.0, [] (const LaneState& l) { return l.autoTranspose; });
}
