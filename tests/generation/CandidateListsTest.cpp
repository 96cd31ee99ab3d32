/*
 * Checks how library rows are sorted into the fresh, used and current candidate lists of a lane,
 * and how one file is then picked from them. RowSet writes real files and keeps a row for each;
 * its collect() runs a query over those rows, with or without the step back to a parent category.
 * The sorting tests compare file names in order, while the picking tests fill the lists by hand,
 * since a pick also depends on which files still exist on disk.
 */
#include "engine/LaneDefaults.h"
#include "generation/CandidateLists.h"

#include <gtest/gtest.h>

namespace
{
/** Small audio-free files under a temp folder, one library row each. */
class RowSet
{
public:
    RowSet() : folder (juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                           .getChildFile ("rows-" + juce::String::toHexString (juce::Random().nextInt64())))
    {
        folder.createDirectory();
    }
    ~RowSet() { folder.deleteRecursively(); }

    juce::File add (const juce::String& relativePath, int32_t category, bool isLoop = true, int32_t pack = 0)
    {
        const auto file = folder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("x");
        rows.push_back ({ file, category, pack, isLoop });
        return file;
    }

    CandidateLists collect (int32_t laneType, int32_t subtype, const std::set<int32_t>& scopes = {},
                            const juce::String& current = {}, const juce::StringArray& used = {}, bool fallback = true)
    {
        CandidateLists lists;
        // The query writes into lists, which is read back after it has run. An empty scopes set
        // turns the pack filter off instead of matching no pack.
        CandidateQuery query { rows, scopes, lists, laneType, subtype, ! scopes.empty(), current, used };
        // Without the fallback a single direct pass runs, which lets a test see that the wanted
        // subtype itself found nothing.
        if (fallback)
            query.collectWithFallback();
        else
            query.collect (true, 2);
        return lists;
    }

    juce::File folder;
    std::vector<LibraryEntry> rows;
};

std::vector<juce::String> namesOf (const std::vector<juce::File>& files)
{
    std::vector<juce::String> names;
    for (const auto& f : files)
        names.push_back (f.getFileName());
    return names;
}

using Names = std::vector<juce::String>;
} // namespace

TEST (CandidateLists, onlyLoopsOfTheLaneCategoryInRowOrder)
{
    RowSet set;
    set.add ("Loops/kick_a.wav", 0);
    set.add ("One Shots/kick_shot.wav", 0, false);
    set.add ("Loops/clap_a.wav", 1);
    set.add ("Loops/kick_b.wav", 0);
    set.add ("Loops/unknown.wav", -1);
    set.add ("Loops/shaker.wav", 12);
    set.add ("Loops/perc.wav", 3);

    EXPECT_EQ (namesOf (set.collect (0, 0).lists[CandidateLists::fresh]), (Names { "kick_a.wav", "kick_b.wav" }));
    // Lane 3 without a subtype takes category 12 as well as 3, in the order the rows were added;
    // asking for subtype 12 below leaves only the shaker.
    EXPECT_EQ (namesOf (set.collect (3, 0).lists[CandidateLists::fresh]), (Names { "shaker.wav", "perc.wav" }));
    EXPECT_EQ (namesOf (set.collect (4, 0).lists[CandidateLists::fresh]), (Names { "shaker.wav", "perc.wav" }))
        << "PERC 2 draws from the PERC rows";
    EXPECT_EQ (namesOf (set.collect (3, 12).lists[CandidateLists::fresh]), (Names { "shaker.wav" }));
    EXPECT_TRUE (set.collect (5, 0).empty());
}

TEST (CandidateLists, oneShotRowsNeverBecomeCandidates)
{
    RowSet set;
    for (int category = 0; category < 10; ++category)
        set.add ("One Shots/shot" + juce::String (category) + ".wav", category, false);
    for (int lane = 0; lane < laneCount; ++lane)
        EXPECT_TRUE (set.collect (lane, 0).empty()) << lane;
}

TEST (CandidateLists, aWantedSubtypeFallsBackToItsParentOnlyWhenNothingFits)
{
    RowSet set;
    set.add ("Loops/clap_loop.wav", 1);
    EXPECT_EQ (namesOf (set.collect (1, 10).lists[CandidateLists::fresh]), (Names { "clap_loop.wav" }));
    // Without the fallback the category 1 row is no match for subtype 10, so the clap found above
    // came from the parent category.
    EXPECT_TRUE (set.collect (1, 10, {}, {}, {}, false).empty());

    set.add ("Loops/snare_loop.wav", 10);
    EXPECT_EQ (namesOf (set.collect (1, 10).lists[CandidateLists::fresh]), (Names { "snare_loop.wav" }));
}

TEST (CandidateLists, topLoopLaneWithoutSubtypeTakesOnlyTopAndWholeDrumLoopNames)
{
    // All four rows share category 9, pack 0 and the loop flag, so only their paths can tell the
    // conga loop apart from the three that are kept.
    RowSet set;
    set.add ("Loops/Drums/full_groove.wav", 9);
    set.add ("Loops/Top Loops/groove_a.wav", 9);
    set.add ("Loops/Drums/top_loop_b.wav", 9);
    set.add ("Loops/Percussion/conga_loop_c.wav", 9);
    EXPECT_EQ (namesOf (set.collect (9, 0).lists[CandidateLists::fresh]),
               (Names { "full_groove.wav", "groove_a.wav", "top_loop_b.wav" }));
}

TEST (CandidateLists, currentAndUsedFilesGoToTheirOwnLists)
{
    RowSet set;
    const auto a = set.add ("Loops/bass_a.wav", 5);
    const auto b = set.add ("Loops/bass_b.wav", 5);
    const auto c = set.add ("Loops/bass_c.wav", 5);
    // Used paths are matched by exact text: the upper-cased path of bass_c does not count as used,
    // so that file stays fresh.
    const auto lists = set.collect (5, 0, {}, a.getFullPathName(), { b.getFullPathName(), c.getFullPathName().toUpperCase() });
    EXPECT_EQ (namesOf (lists.lists[CandidateLists::fresh]), (Names { "bass_c.wav" }));
    EXPECT_EQ (namesOf (lists.lists[CandidateLists::used]), (Names { "bass_b.wav" }));
    EXPECT_EQ (namesOf (lists.lists[CandidateLists::current]), (Names { "bass_a.wav" }));
}

TEST (CandidateLists, selectedPacksRestrictTheRows)
{
    RowSet set;
    set.add ("A/kick_a.wav", 0, true, 0);
    set.add ("B/kick_b.wav", 0, true, 1);
    set.add ("C/kick_c.wav", 0, true, 2);
    EXPECT_EQ (namesOf (set.collect (0, 0, { 1, 2 }).lists[CandidateLists::fresh]), (Names { "kick_b.wav", "kick_c.wav" }));
    EXPECT_EQ (set.collect (0, 0, {}).lists[CandidateLists::fresh].size(), 3u);
}

TEST (CandidateLists, picksPreferFreshThenUsedThenCurrentAndSkipMissingFiles)
{
    RowSet set;
    SharedRandom random (5);
    CandidateLists lists;
    const auto fresh = set.add ("fresh.wav", 0);
    const auto gone = set.add ("gone.wav", 0);
    const auto used = set.add ("used.wav", 0);
    const auto current = set.add ("current.wav", 0);
    gone.deleteFile();
    // The missing file stands on both sides of the one that exists. A pick that took entries
    // unchecked would return it about two times in three, so thirty right picks in a row cannot be
    // luck.
    lists.lists[CandidateLists::fresh] = { gone, fresh, gone };
    lists.lists[CandidateLists::used] = { used };
    lists.lists[CandidateLists::current] = { current };

    for (int i = 0; i < 30; ++i)
        EXPECT_EQ (pickFromCandidateLists (lists, random), fresh);

    // From here the test only deletes files and leaves the lists alone; that must be enough to
    // move the pick on to the next list, and to an empty File at the end.
    fresh.deleteFile();
    EXPECT_EQ (pickFromCandidateLists (lists, random), used);
    used.deleteFile();
    EXPECT_EQ (pickFromCandidateLists (lists, random), current) << "the lane's own file only when nothing else fits";
    current.deleteFile();
    EXPECT_EQ (pickFromCandidateLists (lists, random), juce::File());
}

TEST (CandidateLists, drawsAreUniformOverTheFreshList)
{
    RowSet set;
    SharedRandom random (9);
    CandidateLists lists;
    for (int i = 0; i < 4; ++i)
        lists.lists[CandidateLists::fresh].push_back (set.add ("f" + juce::String (i) + ".wav", 0));

    std::map<juce::String, int> counts;
    for (int i = 0; i < 4000; ++i)
        ++counts[pickFromCandidateLists (lists, random).getFileName()];
    ASSERT_EQ (counts.size(), 4u);
    // Each of the four files expects 4000 / 4 = 1000 draws with a standard deviation of about 27,
    // so 120 leaves more than four deviations of room and still catches a skewed draw.
    for (const auto& c : counts)
        EXPECT_NEAR (c.second, 1000, 120) << c.first;

    lists.erase (lists.lists[CandidateLists::fresh][1]);
    EXPECT_EQ (lists.lists[CandidateLists::fresh].size(), 3u);
}
