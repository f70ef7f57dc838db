#pragma once

#include "SamplerTestSupport.h"

#include "sampler/engine/slot/QLSamplerControlQueue.h"

#include <cstdlib>
#include <vector>

namespace qlsamplertest
{
/** A record the panels queued for the engine, as tests compare it: the parameter's hash, the
    value and the low byte of its notify flag. */
struct SentControl
{
    int hash;
    float value;
    int flag;
};

/** Takes every record queued so far off a control queue (that of slots made on their own unless
    another is given). */
inline std::vector<SentControl> drainSentControls (QLSamplerControlQueue& queue = QLSamplerControlQueue::getInstance())
{
    std::vector<SentControl> sent;
    queue.drain ([&] (const QLSamplerControlQueue::Record& r)
    {
        sent.push_back ({ r.idHash, r.value, r.notify & 0xff });
    });
    return sent;
}

/** A mouse event on the component at (x, y), pressed at `down`, with the modifiers. */
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods = {},
                                 juce::Point<float> down = { -1.0f, -1.0f })
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, down.x < 0.0f ? at : down, now, 1, false);
}

/** What the component draws; with QL_SCREENSHOT_DIR set also written there as <name>.png, at
    four times the size so that small widgets can be looked at. */
inline juce::Image snapshot (juce::Component& component, const juce::String& name)
{
    auto drawn = component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    if (const char* folder = std::getenv ("QL_SCREENSHOT_DIR"))
    {
        const auto large = drawn.rescaled (drawn.getWidth() * 4, drawn.getHeight() * 4, juce::Graphics::lowResamplingQuality);
        juce::File file (juce::File (folder).getChildFile (name + ".png"));
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (large, out);
    }
    return drawn;
}

/** Whether any pixel of the area is the colour (within the tolerance per component). */
inline bool areaHolds (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 2)
{
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - colour.getRed()) <= tolerance && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
                && std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
                return true;
        }
    return false;
}
}
