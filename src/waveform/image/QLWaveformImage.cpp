/*
 * Draws signed overview bytes as waveform pictures in two ways. render gives each block a lane of
 * its own and reads its bytes as pairs, high before low, while drawWaveform reads them as one run
 * of values around the middle of an existing image. createImage and createMultiChannelImage make a
 * transparent image and hand it to drawWaveform, the latter for each non-empty block, so its
 * channels lie over one another.
 */
#include "waveform/image/QLWaveformImage.h"
#include "waveform/image/QLWaveformColumnReader.h"

#include <algorithm>
#include <cmath>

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
        // A null block keeps its lane, which stays transparent, so the other channels do not move.
        if (block == nullptr)
            continue;
        const int pairs = (int) (block->getSize() / 2);
        if (pairs == 0)
            continue;

        const auto* bytes = static_cast<const juce::int8*> (block->getData());
        const float top = laneHeight * (float) channel;
        const float centre = top + laneHeight * 0.5f;
        // At a verticalScale of 1 a byte of 127 reaches the lane's edge; what goes beyond is cut
        // off by the limits below.
        const float halfLane = laneHeight * 0.5f * verticalScale / 127.0f;

        for (int x = 0; x < width; ++x)
        {
            // Every column shows the extremes of the pairs that fall into it.
            const int first = (int) ((juce::int64) x * pairs / width);
            // The products are 64-bit because x * pairs can pass the int range. Ten pairs on 4
            // columns are split into 0-1, 2-4, 5-6 and 7-9. With fewer pairs than columns the max
            // still gives each column one pair, so pairs repeat.
            const int last = std::max (first + 1, (int) ((juce::int64) (x + 1) * pairs / width));
            int high = -128, low = 127;
            for (int p = first; p < last && p < pairs; ++p)
            {
                high = std::max (high, (int) bytes[2 * p]);
                low = std::min (low, (int) bytes[2 * p + 1]);
            }
            const float y1 = juce::jlimit (top, top + laneHeight, centre - (float) high * halfLane);
            const float y2 = juce::jlimit (top, top + laneHeight, centre - (float) low * halfLane);
            // The minimum height of 1 keeps silence visible as a thin line.
            g.fillRect ((float) x, std::min (y1, y2), 1.0f, std::max (1.0f, std::abs (y2 - y1)));
        }
    }
    return image;
}

void QLWaveformImage::drawWaveform (const juce::int8* data, int len, juce::Image& image, juce::Colour colour, float gain)
{
    jassert (image.isValid());
    jassert (data != nullptr && len > 0);
    if (! image.isValid() || data == nullptr || len <= 0)
        return;

    const int width = image.getWidth(), height = image.getHeight();
    const float centre = (float) juce::roundToInt ((float) height * 0.5f);
    // The full height stands for 256 steps: at height 200 and gain 1, a byte of 64 lies 50 pixels
    // above the centre.
    const float scale = (float) height * (1.0f / 256.0f) * gain;
    const double bytesPerPixel = (double) len / (double) width;
    const double pixelsPerByte = 1.0 / bytesPerPixel;

    // With no more bytes than columns the values are joined by lines, starting and ending on the
    // centre. For 50 bytes on 200 columns, byte 3 is drawn at x = 12.
    if (bytesPerPixel <= 1.0)
    {
        juce::Graphics g (image);
        g.setColour (colour);
        float lastX = 0.0f, lastY = centre;
        for (int i = 0; i < len; ++i)
        {
            const auto x = (float) (i * pixelsPerByte);
            const auto y = centre - (float) (int) ((float) data[i] * scale);
            g.drawLine (lastX, lastY, x, y, 2.0f);
            lastX = x;
            lastY = y;
        }
        g.drawLine (lastX, lastY, (float) width, centre, 2.0f);
        return;
    }

    // From here on several bytes share a column: 600 bytes on 200 columns give three to each, plus
    // the byte carried over from the column before, which leaves no gap between neighbours.
    QLWaveformColumnReader columns { data, len, 0, pixelsPerByte };
    if (height >= pixelPathHeight)
    {
        juce::Graphics g (image);
        g.setColour (colour);
        for (int j = 0; ! columns.atEnd(); ++j)
        {
            int low = 0, high = 0;
            columns.take (low, high);
            const float top = centre - (float) high * scale;
            float extent = (float) (high - low) * scale;
            // A column whose bytes are all equal would otherwise be a line without length.
            if (extent == 0.0f)
                extent = 1.0f;
            g.drawLine ((float) j, top, (float) j, top + extent, 2.0f);
        }
        return;
    }

    // Pixels are written directly here, without the clipping that Graphics does, so the loops
    // check width and height themselves. A write also replaces the pixel instead of blending with
    // it.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    for (int j = 0; j < width && ! columns.atEnd(); ++j)
    {
        int low = 0, high = 0;
        columns.take (low, high);
        const int top = std::max (0, (int) (centre - (float) high * scale));
        int count = (int) ((float) (high - low) * scale);
        // The inner max keeps the limits in order when top lies at or below the image's last row.
        count = juce::jlimit (1, std::max (1, height - top), count);
        for (int y = top; y < top + count && y < height; ++y)
            pixels.setPixelColour (j, y, colour);
    }
}

juce::Image QLWaveformImage::createImage (const juce::int8* data, int len, int width, int height, juce::Colour colour, float gain)
{
    jassert (data != nullptr);
    if (data == nullptr || len <= 0 || width <= 0 || height <= 0)
        return {};
    juce::Image image (juce::Image::ARGB, width, height, true);
    drawWaveform (data, len, image, colour, gain);
    return image;
}

juce::Image QLWaveformImage::createMultiChannelImage (const Blocks& blocks, int width, int height, juce::Colour colour, float gain)
{
    if (width <= 0 || height <= 0)
        return {};
    juce::Image image (juce::Image::ARGB, width, height, true);
    // Without a usable block the result is a valid, fully transparent image, whereas render
    // returns a null image for an empty list.
    for (const auto& block : blocks)
    {
        jassert (block != nullptr);
        if (block != nullptr && block->getSize() > 0)
            drawWaveform (static_cast<const juce::int8*> (block->getData()), (int) block->getSize(), image, colour, gain);
    }
    return image;
}
