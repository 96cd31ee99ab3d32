#pragma once

#include "library/SampleLibrary.h"

#include <vector>

/**
    The packs and their selection, the library rows, the index cache and its report, which the
    processor offers as its own: each hands on to the owner's sample library
    (library/SampleLibrary.h), which says what it does.

    Owner derives from LibraryControls<Owner> and has the public member sampleLibrary.
*/
template <typename Owner>
class LibraryControls
{
public:
    void addPack (const juce::File& folder, bool userRequest) { library().addPack (folder, userRequest); }
    int32_t findOrAddPack (const juce::File& folder) { return library().findOrAddPack (folder); }
    void removePack (int32_t packIndex) { library().removePack (packIndex); }
    void prioritisePackJob (int32_t packIndex) { library().prioritisePackJob (packIndex); }
    void setScopes (const std::vector<int32_t>& packIndices) { library().setScopes (packIndices); }
    void setScope (int32_t packIndex) { setScopes (packIndex < 0 ? std::vector<int32_t>() : std::vector<int32_t> { packIndex }); }
    std::vector<int32_t> getScopes() const { return library().getScopes(); }
    int32_t getScope() const { return library().getScope(); }
    juce::StringArray getPackNames() const { return library().getPackNames(); }
    int32_t getLibraryFileCount() const { return library().getLibraryFileCount(); }
    void saveGlobalLibrary() { library().saveGlobalLibrary(); }
    void loadGlobalLibrary() { library().loadGlobalLibrary(); }
    int32_t addPackNow (const juce::File& folder) { return library().addPackNow (folder); }
    int32_t indexLibraryFolder (int32_t packIndex, const juce::File& folder) { return library().indexLibraryFolder (packIndex, folder); }
    void loadIndexCache() { library().loadIndexCache(); }
    void saveIndexCache() { library().saveIndexCache(); }
    void writeLibraryReport() { library().writeLibraryReport(); }

private:
    SampleLibrary& library() noexcept { return static_cast<Owner&> (*this).sampleLibrary; }
    const SampleLibrary& library() const noexcept { return static_cast<const Owner&> (*this).sampleLibrary; }
};
