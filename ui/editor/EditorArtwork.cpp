/*
 * Turns the PNG resources built into the binary into images, and holds the table that places the
 * sprites on the design. decodeBuiltIn asks for resources by name; each passes through decodeNamed
 * to decode, where isWholePng walks the chunks before the image library sees a byte. A resource
 * that fails gives an invalid image and the rest go on. Two threads fill different members of one
 * EditorArtwork, so it may be returned only after they have joined.
 */
#include "ui/editor/EditorArtwork.h"

#include "QuillmothArtwork.h"

#include <cstring>
#include <exception>
#include <thread>

// The position in this table picks the picture: entry k is drawn with the image named sprite and k
// in two digits. Moving a row therefore means renaming resources. The index column feeds the phase
// of the sprite's motion.
const std::array<EditorArtwork::SpriteSpec, EditorArtwork::spriteCount> EditorArtwork::sprites { {
    { 0, 0, 26, 15, 44, 51 },   { 0, 1, 67, 11, 36, 45 },    { 0, 2, 96, 8, 34, 40 },     { 0, 3, 129, 6, 32, 37 },
    { 0, 4, 154, 4, 35, 36 },   { 0, 5, 184, 4, 31, 36 },    { 1, 0, 111, 43, 24, 48 },   { 1, 1, 127, 41, 27, 44 },
    { 1, 2, 150, 40, 24, 40 },  { 1, 3, 170, 38, 24, 40 },   { 1, 4, 186, 38, 24, 40 },   { 1, 5, 205, 38, 26, 42 },
    { 1, 6, 229, 39, 26, 43 },  { 2, 13, 16, 8, 19, 22 },    { 2, 14, 224, 9, 22, 21 },   { 2, 15, 17, 63, 18, 19 },
    { 2, 16, 9, 85, 21, 24 },   { 2, 17, 115, 105, 13, 12 }, { 2, 18, 24, 107, 16, 17 },  { 2, 19, 120, 119, 12, 13 },
    { 2, 20, 233, 97, 19, 15 }, { 2, 21, 1717, 517, 9, 10 }, { 2, 22, 1669, 558, 18, 17 }, { 2, 23, 1617, 619, 15, 14 },
    { 2, 24, 1693, 640, 11, 13 }, { 2, 25, 1581, 703, 15, 15 }, { 2, 26, 1698, 715, 11, 12 }, { 2, 27, 1639, 747, 18, 18 },
    { 2, 28, 1623, 759, 12, 11 }, { 2, 29, 1724, 765, 11, 12 }, { 2, 30, 1613, 789, 14, 14 }, { 2, 31, 1592, 791, 14, 13 },
    { 2, 32, 1711, 824, 12, 12 }, { 2, 33, 1617, 834, 13, 12 }, { 2, 34, 1673, 850, 15, 14 }, { 2, 35, 1723, 193, 16, 17 },
    { 2, 36, 1557, 206, 21, 23 }, { 2, 37, 1559, 247, 21, 24 }, { 2, 38, 1539, 258, 18, 22 }, { 2, 39, 1594, 266, 18, 20 },
    { 2, 40, 1714, 273, 22, 23 }, { 3, 0, 1526, 748, 39, 57 }, { 3, 1, 1526, 802, 84, 77 },  { 2, 43, 22, 696, 11, 13 },
    { 2, 44, 189, 697, 10, 10 }, { 2, 45, 195, 714, 10, 10 }, { 2, 46, 21, 777, 12, 13 },  { 2, 47, 191, 792, 12, 13 },
    { 2, 48, 16, 794, 11, 11 }, { 3, 2, 1680, 305, 66, 47 },  { 3, 3, 1535, 452, 64, 49 },  { 2, 51, 1564, 431, 13, 12 },
    { 2, 52, 1593, 476, 8, 8 }, { 2, 53, 1715, 470, 7, 8 },
} };

namespace
{
uint32_t crc32Of (const uint8_t* bytes, size_t size) noexcept
{
    uint32_t crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= bytes[i];
        // The inner subtraction gives all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

uint32_t bigEndian (const uint8_t* p) noexcept
{
    return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | p[3];
}
} // namespace

bool EditorArtwork::isWholePng (const void* data, size_t size) noexcept
{
    static const uint8_t signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    const auto* bytes = static_cast<const uint8_t*> (data);
    if (bytes == nullptr || size < sizeof (signature) || std::memcmp (bytes, signature, sizeof (signature)) != 0)
        return false;
    // Twelve bytes are a chunk's length, type and checksum; requiring them here keeps size - at -
    // 12 below from wrapping round.
    for (size_t at = sizeof (signature); at + 12 <= size;)
    {
        const size_t length = bigEndian (bytes + at);
        // Compared by subtraction because adding a huge length to the position could overflow
        // where size_t has 32 bits.
        if (length > size - at - 12)
            return false;
        // The checksum covers the four type bytes and the data but not the length field, hence
        // length + 4.
        if (bigEndian (bytes + at + 8 + length) != crc32Of (bytes + at + 4, length + 4))
            return false;
        if (std::memcmp (bytes + at + 4, "IEND", 4) == 0)
            return true;
        at += length + 12;
    }
    return false;
}

juce::Image EditorArtwork::decode (const void* data, size_t size)
{
    // The system's PNG library ends the process on a damaged file instead of reporting it, so
    // only whole, checksummed PNG data reaches it.
    if (! isWholePng (data, size))
        return {};
    return juce::ImageFileFormat::loadFrom (data, size);
}

namespace
{
juce::Image decodeNamed (const juce::String& name)
{
    int size = 0;
    const char* data = QuillmothArtwork::getNamedResource ((name + "_png").toRawUTF8(), size);
    // A negative size would become a huge size_t, so it is raised to 0, which isWholePng rejects.
    return EditorArtwork::decode (data, (size_t) juce::jmax (0, size));
}
} // namespace

EditorArtwork EditorArtwork::decodeBuiltIn()
{
    // The background is most of the pixels: it decodes on a thread of its own while this one
    // decodes the rest, so a first window waits for little more than the background.
    EditorArtwork art;
    // An exception leaving a thread's function ends the process, so it is kept here and thrown
    // again on the calling thread.
    std::exception_ptr backgroundFailure;
    const auto decodeBackground = [&art, &backgroundFailure] {
        try
        {
            art.background = decodeNamed ("background");
        }
        catch (...)
        {
            backgroundFailure = std::current_exception();
        }
    };
    std::thread helper;
    try
    {
        helper = std::thread (decodeBackground);
    }
    catch (...)
    {
        decodeBackground();   // without a thread, this one decodes it
    }
    const auto joinHelper = [&helper] {
        if (helper.joinable())
            helper.join();
    };
    try
    {
        art.logo = decodeNamed ("logo");
        for (int k = 0; k < spriteCount; ++k)
            art.spriteImages[(size_t) k] = decodeNamed ("sprite" + juce::String (k).paddedLeft ('0', 2));
        for (int k = 0; k < plateCount; ++k)
            art.plateImages[(size_t) k] = decodeNamed ("plate" + juce::String (k));
    }
    catch (...)
    {
        // The helper writes into this function's locals, and destroying a joinable std::thread
        // terminates, so it must finish before the exception leaves.
        joinHelper();
        throw;
    }
    // The join also makes the helper's writes visible here, so backgroundFailure and the
    // background can be read afterwards.
    joinHelper();
    if (backgroundFailure != nullptr)
        std::rethrow_exception (backgroundFailure);
    return art;
}
