#include "waveform/image/QLWaveformImage.h"

#include <algorithm>

juce::Image QLWaveformImage::render (const Blocks& blocks, int width, int height, juce::Colour colour, float verticalScale)
{
    if (width <= 0 || height <= 0 || blocks.isEmpty())
        return {};

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.setColour (colour);

    const float laneHeight = (float) height / (float) blocks.size();
    for (int channel = 0; channel < blocks.size(); ++channel)
    {
        const auto& block = blocks.getReference (channel);
        if (block == nullptr)
            continue;
        const int pairs = (int) (block->getSize() / 2);
        if (pairs == 0)
            continue;

        const auto* bytes = static_cast<const juce::int8*> (block->getData());
        const float top = laneHeight * (float) channel;
        const float centre = top + laneHeight * 0.5f;
        const float halfLane = laneHeight * 0.5f * verticalScale / 127.0f;

        for (int x = 0; x < width; ++x)
        {
            // Every column shows the extremes of the pairs that fall into it.
            const int first = (int) ((juce::int64) x * pairs / width);
            const int last = std::max (first + 1, (int) ((juce::int64) (x + 1) * pairs / width));
            int high = -128, low = 127;
            for (int p = first; p < last && p < pairs; ++p)
            {
                high = std::max (high, (int) bytes[2 * p]);
                low = std::min (low, (int) bytes[2 * p + 1]);
            }
            const float y1 = juce::jlimit (top, top + laneHeight, centre - (float) high * halfLane);
            const float y2 = juce::jlimit (top, top + laneHeight, centre - (float) low * halfLane);
            g.fillRect ((float) x, std::min (y1, y2), 1.0f, std::max (1.0f, std::abs (y2 - y1)));
        }
    }
    return image;
}
