// Graphics packs as the branding store reads them at start-up (QLGraphicsPack): the user's
// ucsicons.zip and the packs of Resources, a zip file whose SVG entries become outlines and PNG
// entries bitmaps, each entry inflated no further than its claim and 64 MB; or (selector bit 0)
// the bytes as one SVG drawing. The vector icons are drawn into a small picture, as a button
// draws its icon.
#include "FuzzSupport.h"

#include "app/branding/QLGraphicsPack.h"

namespace
{
void draw (const juce::Path& outline)
{
    if (outline.isEmpty())
        return;
    juce::Image picture (juce::Image::ARGB, 24, 24, true);
    juce::Graphics g (picture);
    g.fillPath (outline, outline.getTransformToScaleToFit (0.0f, 0.0f, 24.0f, 24.0f, true));
}
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    qlfuzz::silenceLogging();
    const qlfuzz::Split input (data, size);

    if ((input.selector & 1) != 0)
    {
        draw (QLGraphicsPack::outlineOfSVG (qlfuzz::text (input.bytes, input.length)));
        return 0;
    }

    const auto pack = qlfuzz::scratchFile ("graphics_pack", "ucsicons.zip", input.bytes, input.length);
    for (const auto& [key, outline] : QLGraphicsPack::readOutlines (pack, "PathGraphics"))
        draw (outline);
    for (const auto& [key, image] : QLGraphicsPack::readImages (pack, "Graphics"))
        if ((juce::int64) image.getWidth() * image.getHeight() > 64 * 1024 * 1024)
            __builtin_trap();
    return 0;
}
