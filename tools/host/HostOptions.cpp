/*
 * Turns the host's command line into an Options record and holds the usage text. parseOptions
 * walks the arguments once: an option sets a flag or takes its value from the next argument, and
 * numbers pass through parseNumber's range check. The single argument without a leading "--" names
 * the bundle, which is resolved to an absolute path after the loop. The first problem ends the
 * parse with an error text, so options may then be partly filled.
 */
#include "host/HostOptions.h"

#include <cmath>
#include <cstdlib>

// The defaults are written out by hand and repeat the initialisers in Options, so a change to one
// needs the same change in the other. The extern declaration in the header gives this const
// pointer external linkage; without it a const at namespace scope would be visible in this file
// only.
const char* const usageText =
    "usage: quillmoth_host <bundle.vst3> [options]\n"
    "  --seconds S         render length (default 2)\n"
    "  --bpm B             host tempo (default 120)\n"
    "  --rate R            sample rate (default 44100)\n"
    "  --block N           block size (default 512)\n"
    "  --out FILE          write the render as a 24-bit stereo WAV\n"
    "  --list-params       print every parameter's name, default and label\n"
    "  --check-state       save the state, restore it into a fresh instance and compare\n"
    "  --editor            open the plug-in's editor (no display needed) and render in real time\n"
    "                      so its refresh runs, then close it\n"
    "  --png FILE          as --editor, with the window on screen (a private Xvfb display when\n"
    "                      DISPLAY is unset), and save a picture of it at the end of the render;\n"
    "                      exits with 4 when no display can be had\n"
    "  --state FILE        restore a saved state or groove file before rendering; --check-state then\n"
    "                      also plays both instances and compares what they sound like\n"
    "  --vary-params       as --check-state, with every parameter moved off its default first\n"
    "  --expect-params N   the plug-in's own parameter count (the wrapper's bypass not counted)\n"
    "  --expect-name S     --expect-vendor S\n"
    "  --expect-inputs L   --expect-outputs L   buses as Name:channels,... or none\n"
    "  --window-load       open the window on screen (a private Xvfb display when there is none) while\n"
    "                      the groove plays in real time on an audio thread, and report the first open's\n"
    "                      time, the message thread's share of one core, the window's refresh ticks\n"
    "                      per second and a later open's time (use --state to load a groove first)\n"
    "  --load-seconds S    the span --window-load measures (default 30)\n"
    "  --size WxH          the window size for --window-load (default: the plug-in's opening size)\n"
    "  --timeout S         give up after S seconds in all (default 120)\n";

namespace
{
/** Reads a number and insists on a finite value inside [low, high]. */
bool parseNumber (const juce::String& text, double low, double high, double& result)
{
    // Leaves result untouched on failure, so a caller's default survives a bad text.
    const auto trimmed = text.trim();
    // getDoubleValue reads a leading number and ignores what follows, so "10s" would pass as 10
    // without this filter. An empty text would read as 0, which is inside the range of
    // --expect-params.
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.-+eE"))
        return false;
    const double value = trimmed.getDoubleValue();
    // The characters allowed above still let "1e999" through, which overflows to infinity and is
    // refused here.
    if (! std::isfinite (value) || value < low || value > high)
        return false;
    result = value;
    return true;
}

/** Reads a window size written as WIDTHxHEIGHT. */
bool parseSize (const juce::String& text, int& width, int& height)
{
    double w = 0.0, h = 0.0;
    // Splits at the first "x": "800x600" gives 800 and 600. In "800x600x2" the second part is
    // "600x2", which parseNumber refuses because of the letter.
    if (! text.containsChar ('x') || ! parseNumber (text.upToFirstOccurrenceOf ("x", false, false), 1.0, 16384.0, w)
        || ! parseNumber (text.fromFirstOccurrenceOf ("x", false, false), 1.0, 16384.0, h))
        return false;
    // Written only once both halves have parsed, so a bad size never changes just one of them.
    // Fractions are cut off: 800.7 becomes 800.
    width = (int) w;
    height = (int) h;
    return true;
}
} // namespace

// Options that are not mentioned keep their initial values, and a repeated option takes its last
// value, while a second bundle is an error. For example "a.vst3 --block 256 --editor" sets the
// bundle path, then blockSize to 256 using two arguments, then the editor flag.
juce::String parseOptions (const juce::StringArray& args, Options& options)
{
    juce::String bundlePath;
    for (int i = 0; i < args.size(); ++i)
    {
        // A reference to the element, not to the position: it still names the option after
        // needValue has moved i on, which the "needs a file" message relies on.
        const auto& arg = args[i];
        auto needValue = [&] (juce::String& value)
        {
            if (i + 1 >= args.size())
                return false;
            // Moves the loop's own index, so the value is not looked at again as an option or
            // taken for the bundle.
            value = args[++i];
            return true;
        };
        auto number = [&] (double low, double high, double& target)
        {
            juce::String value;
            return needValue (value) && parseNumber (value, low, high, target);
        };
        // Holds a number on its way to an int field; the cast after the range check drops any
        // fraction, so a block size of 512.9 becomes 512.
        double value = 0.0;

        if (arg == "--seconds")            { if (! number (0.01, 600.0, options.seconds)) return "--seconds needs 0.01 to 600"; }
        else if (arg == "--bpm")           { if (! number (20.0, 999.0, options.bpm)) return "--bpm needs 20 to 999"; }
        else if (arg == "--rate")          { if (! number (8000.0, 384000.0, options.sampleRate)) return "--rate needs 8000 to 384000"; }
        else if (arg == "--block")         { if (! number (1.0, 65536.0, value)) return "--block needs 1 to 65536"; options.blockSize = (int) value; }
        else if (arg == "--timeout")       { if (! number (1.0, 3600.0, options.timeoutSeconds)) return "--timeout needs 1 to 3600"; }
        else if (arg == "--expect-params") { if (! number (0.0, 100000.0, value)) return "--expect-params needs a count"; options.expectParams = (int) value; }
        else if (arg == "--out")
        {
            juce::String path;
            // An empty path would resolve to the working directory itself instead of a file.
            if (! needValue (path) || path.isEmpty())
                return "--out needs a file";
            options.outFile = juce::File::getCurrentWorkingDirectory().getChildFile (path);
        }
        else if (arg == "--png" || arg == "--state")
        {
            juce::String path;
            if (! needValue (path) || path.isEmpty())
                return arg + " needs a file";
            // A relative path is taken from the working directory; an absolute one is used as it
            // is.
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
            if (arg == "--png")
                options.pngFile = file, options.editor = true;
            else
                options.stateFile = file;
        }
        else if (arg == "--expect-name")    { if (! needValue (options.expectName)) return "--expect-name needs a text"; }
        else if (arg == "--expect-vendor")  { if (! needValue (options.expectVendor)) return "--expect-vendor needs a text"; }
        else if (arg == "--expect-inputs")  { if (! needValue (options.expectInputs)) return "--expect-inputs needs a bus list"; }
        else if (arg == "--expect-outputs") { if (! needValue (options.expectOutputs)) return "--expect-outputs needs a bus list"; }
        else if (arg == "--list-params")    options.listParams = true;
        else if (arg == "--check-state")    options.checkState = true;
        else if (arg == "--editor")         options.editor = true;
        else if (arg == "--window-load")    options.windowLoad = true;
        else if (arg == "--load-seconds")   { if (! number (1.0, 3600.0, options.loadSeconds)) return "--load-seconds needs 1 to 3600"; }
        else if (arg == "--size")
        {
            juce::String size;
            if (! needValue (size) || ! parseSize (size, options.windowWidth, options.windowHeight))
                return "--size needs WIDTHxHEIGHT, each 1 to 16384";
        }
        else if (arg == "--vary-params")    options.varyParams = options.checkState = true;
        else if (arg.startsWith ("--"))     return "unknown option " + arg;
        else if (bundlePath.isEmpty())      bundlePath = arg;
        else                                return "more than one bundle given";
    }

    // An empty argument also ends here, since storing it leaves bundlePath empty.
    if (bundlePath.isEmpty())
        return "no bundle given";

    // Resolve "..", symlinks and relative paths: the format recognises a bundle by its own name.
    char* resolved = realpath (bundlePath.toRawUTF8(), nullptr);
    // realpath fails when the path or a folder on the way does not exist, so a mistyped bundle is
    // reported before anything tries to load it.
    if (resolved == nullptr)
        return "bundle not found: " + bundlePath;
    options.bundle = juce::File (juce::CharPointer_UTF8 (resolved));
    // With a null second argument realpath allocates the result with malloc, so it is released
    // with free, after juce::File has made its copy.
    std::free (resolved);
    return {};
}
