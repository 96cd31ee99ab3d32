#include "ui/editor/PreparedArtwork.h"

#include "ui/editor/VantrelAudioProcessorEditor.h"

namespace
{
/** Resampled into a cleared image: the framework's own rescale leaves an opaque image uncleared,
    and the partly covered last column would blend with whatever memory was there. */
juce::Image scaledTo (const juce::Image& source, int width, int height)
{
    juce::Image result (source.getFormat(), width, height, true);
    const auto scale = juce::AffineTransform::scale ((float) width / (float) source.getWidth(),
                                                     (float) height / (float) source.getHeight());
    // One thread draws it: making a drawing context for an image, and each fill through it,
    // touches the image's listener list, which the framework does not guard.
    juce::Graphics g (result);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (source, scale);
    return result;
}
} // namespace

juce::Rectangle<int> ScaledArtwork::sizeFor (const EditorLayout::Frame& f)
{
    const auto target = f.scaledArtworkSize();
    const auto largest = EditorLayout::Frame::forSize (WindowScale::maxWidth, WindowScale::maxHeight).scaledArtworkSize();
    return target.getWidth() > largest.getWidth() || target.getHeight() > largest.getHeight() ? largest : target;
}

ScaledArtwork ScaledArtwork::make (const EditorArtwork& art, const EditorLayout::Frame& f)
{
    ScaledArtwork scaled;
    if (! art.background.isValid())
        return scaled;
    const auto target = sizeFor (f);
    const bool enlarging = target.getWidth() > art.background.getWidth() && target.getHeight() > art.background.getHeight();
    scaled.background = enlarging ? VantrelAudioProcessorEditor::enlarged (art.background, target.getWidth(), target.getHeight())
                                  : scaledTo (art.background, target.getWidth(), target.getHeight());
    scaled.dimmed = VantrelAudioProcessorEditor::dimmedCopy (scaled.background);
    scaled.size = target;

    // The logo and the sprites are scaled too: a frame copies the logo at its swell and only turns
    // and nudges the sprites.
    const float s = f.scale;
    const auto logoSize = juce::Rectangle<float> (262.0f, 144.0f) * s;
    if (art.logo.isValid())
        scaled.logo = scaledTo (art.logo, juce::jmax (1, juce::roundToInt (logoSize.getWidth())),
                                juce::jmax (1, juce::roundToInt (logoSize.getHeight())));
    for (size_t k = 0; k < EditorArtwork::sprites.size(); ++k)
        if (const auto& sp = EditorArtwork::sprites[k]; art.spriteImages[k].isValid())
        {
            scaled.sprites[k] = scaledTo (art.spriteImages[k], juce::jmax (1, juce::roundToInt (sp.w * s)),
                                          juce::jmax (1, juce::roundToInt (sp.h * s)));
            scaled.spriteOutlines[k] = SpriteOutline (scaled.sprites[k]);
        }
    return scaled;
}

//==============================================================================
std::shared_ptr<PreparedArtwork> PreparedArtwork::shared()
{
    static std::mutex sharing;
    static std::weak_ptr<PreparedArtwork> alive;
    const std::lock_guard<std::mutex> hold (sharing);
    auto prepared = alive.lock();
    if (prepared == nullptr)
        alive = prepared = std::make_shared<PreparedArtwork>();
    return prepared;
}

PreparedArtwork::~PreparedArtwork()
{
    stopping = true;
    if (worker.joinable())
        worker.join();
}

void PreparedArtwork::prepareInBackground()
{
    std::call_once (starting, [this] {
        try
        {
            worker = std::thread ([this] {
                const std::lock_guard<std::mutex> hold (lock);
                try
                {
                    if (! done)
                        done = prepare();
                }
                catch (...)
                {
                    // Out of memory here leaves the work to the first window, which reports it there.
                }
            });
        }
        catch (...)
        {
            // Without a thread the first window does the work itself.
        }
    });
}

const PreparedArtwork::Result& PreparedArtwork::get()
{
    const std::lock_guard<std::mutex> hold (lock);
    if (! done)
        done = prepare();
    return result;
}

namespace
{
/** What the process has decoded and scaled so far, kept while the plug-in stays loaded: a host
    that drops its first instance (a scan, a probe) and makes the next one, or closes every
    instance and opens a new one, finds the work done. Only images, so nothing runs at unload. */
struct KeptArtwork
{
    std::mutex lock;
    bool decoded = false, scaled = false;
    EditorArtwork art;
    ScaledArtwork opening;
};

KeptArtwork& keptArtwork()
{
    static KeptArtwork kept;
    return kept;
}
} // namespace

bool PreparedArtwork::prepare()
{
    // Held while working: a second preparation waits for the first instead of doing it again.
    auto& kept = keptArtwork();
    const std::lock_guard<std::mutex> holdKept (kept.lock);
    if (! kept.decoded)
    {
        kept.art = EditorArtwork::decodeBuiltIn();
        kept.decoded = true;
    }
    result.art = kept.art;
    if (stopping)
        return false;
    if (! kept.scaled)
    {
        const auto opening = EditorLayout::Frame::forSize (VantrelAudioProcessorEditor::openingWidth,
                                                           VantrelAudioProcessorEditor::openingHeight);
        kept.opening = ScaledArtwork::make (kept.art, opening);
        kept.scaled = true;
    }
    result.opening = kept.opening;
    return true;
}

std::shared_ptr<void> keepEditorArtwork (bool prepareNow)
{
    auto artwork = PreparedArtwork::shared();
    if (prepareNow)
        artwork->prepareInBackground();
    return artwork;
}
