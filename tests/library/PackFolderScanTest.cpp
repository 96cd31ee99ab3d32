/*
 * Checks which files collectPackFiles returns from real folder trees built on disk: which names
 * count as audio, how symbolic links are followed and how a scan is stopped. The result is
 * optional: no value means the scan was stopped, while an empty list means nothing was found.
 */
#include "library/PackFolderScan.h"
#include "support/LibraryTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
// Sorting makes comparisons independent of the order in which the file system lists entries.
juce::StringArray relativeNames (const juce::Array<juce::File>& files, const juce::File& root)
{
    juce::StringArray names;
    for (const auto& f : files)
        names.add (f.getRelativePathFrom (root));
    names.sort (false);
    return names;
}

bool neverStop() { return false; }
} // namespace

TEST (PackFolderScan, keepsAudioNamesAndSkipsTheRest)
{
    struct Case { const char* path; bool kept; };
    // Only the last extension counts, in any case, so Kick.wav.asd is dropped and ...wav is kept.
    // A leading dot is fine, but the ._ prefix and a __MACOSX folder at any depth exclude a file.
    const Case cases[] = {
        { "Kick.WAV", true }, { "a.wave", true }, { "b.aif", true }, { "c.aiff", true }, { "d.aifc", true },
        { "e.flac", true }, { "f.ogg", true }, { "sub/deeper/g.wav", true }, { ".hidden.wav", true },
        { "...wav", true },
        { "._Kick.wav", false }, { "__MACOSX/Kick.wav", false }, { "x/__MACOSX/y/Kick.wav", false },
        { "song.mp3", false }, { "notes.txt", false }, { "wav", false }, { "Kick.wav.asd", false },
        { "._", false },
    };
    const ScratchFolder pack;
    for (const auto& c : cases)
        pack.addFiles ({ c.path });

    // A leading '~' is part of the name here, not the home folder.
    const auto tilde = juce::File::createFileWithoutCheckingPath (pack.get().getFullPathName() + "/~Kick.wav");
    ASSERT_TRUE (tilde.replaceWithText ("x"));

    const auto files = collectPackFiles (pack.get(), neverStop);
    ASSERT_TRUE (files.has_value());
    const auto names = relativeNames (*files, pack.get());
    for (const auto& c : cases)
        EXPECT_EQ (names.contains (c.path), c.kept) << c.path;
    EXPECT_TRUE (files->contains (tilde));
}

TEST (PackFolderScan, followsLinksButEntersEveryFolderOnce)
{
    const ScratchFolder pack;
    pack.addFiles ({ "a/one.wav", "b/two.wav" });
    const auto root = pack.get();
    // a/loop -> .. (a cycle), b/again -> ../b (a cycle through a sibling), c -> a (a second way in).
    ASSERT_EQ (symlink ("..", root.getChildFile ("a/loop").getFullPathName().toRawUTF8()), 0);
    // A relative target is resolved from the link's own folder, so ../b inside b leads back to b
    // itself.
    ASSERT_EQ (symlink ("../b", root.getChildFile ("b/again").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (symlink ("a", root.getChildFile ("c").getFullPathName().toRawUTF8()), 0);

    const auto files = collectPackFiles (root, neverStop);
    ASSERT_TRUE (files.has_value());
    // Only the count is checked, because one.wav can be reached through a or through c, whichever
    // is entered first.
    EXPECT_EQ (files->size(), 2);

    // Links into the tree from elsewhere are followed.
    const ScratchFolder outside;
    outside.addFiles ({ "elsewhere.wav" });
    const ScratchFolder linked;
    ASSERT_EQ (symlink (outside.get().getFullPathName().toRawUTF8(), linked.get().getChildFile ("ext").getFullPathName().toRawUTF8()), 0);
    const auto viaLink = collectPackFiles (linked.get(), neverStop);
    ASSERT_TRUE (viaLink.has_value());
    // The file is reported under the link's path, not under the path of its target.
    EXPECT_EQ (relativeNames (*viaLink, linked.get()), juce::StringArray ({ "ext/elsewhere.wav" }));
}

TEST (PackFolderScan, stopsWhenAskedAndAcceptsAMissingFolder)
{
    const ScratchFolder pack;
    pack.addFiles ({ "a.wav", "b.wav", "c.wav" });
    int asked = 0;
    EXPECT_FALSE (collectPackFiles (pack.get(), [&] { return ++asked >= 2; }).has_value());
    // The second call returns true, and the scan must not ask again after that.
    EXPECT_EQ (asked, 2);

    const auto missing = collectPackFiles (pack.get().getChildFile ("missing"), neverStop);
    ASSERT_TRUE (missing.has_value());
    EXPECT_TRUE (missing->isEmpty());
}
