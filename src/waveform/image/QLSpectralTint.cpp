/*
 * Recolours image pixels column by column from an array of values. tintOverviewImage picks the
 * part of the array to show and spreads or averages its values over the image's columns,
 * tintColumn repaints one column, and tintColour looks up the colour. Opacity comes from the
 * existing pixel, so tinting a column again replaces its colour and keeps the shape.
 */
#include "waveform/image/QLSpectralTint.h"

#include <algorithm>

namespace QLSpectralTint
{
namespace
{
struct TintStop
{
    float position;
    juce::uint32 argb;
};

// The positions must rise strictly: the search takes the first stop not below the value, and the
// mix divides by the distance between neighbours.
const TintStop tintStops[] = {
    { 0.0f, 0xffff8c00 }, { 0.2f, 0xff00008b }, { 0.4f, 0xffee82ee },
    { 0.6f, 0xffff0000 }, { 0.8f, 0xffffff00 }, { 1.0f, 0xfff5deb3 },
};

juce::uint8 tintMix (juce::uint8 a, juce::uint8 b, float t)
{
    return (juce::uint8) juce::roundToInt ((float) a + ((float) b - (float) a) * t);
}

void tintColumn (juce::Image::BitmapData& data, int x, float value)
{
    for (int y = 0; y < data.height; ++y)
    {
        const auto pixel = data.getPixelColour (x, y);
        // Skipping transparent pixels leaves the background untouched.
        if (pixel.getAlpha() == 0)
            continue;
        data.setPixelColour (x, y, tintColour (value, pixel.getFloatAlpha()));
    }
}
}

juce::Colour tintColour (float value, float alpha)
{
    jassert (alpha >= 0.0f && alpha <= 1.0f);
    if (value == 0.0f)
        return juce::Colour (0xff555555).withAlpha (alpha);

    const auto& firstStop = tintStops[0];
    const auto& lastStop = tintStops[std::size (tintStops) - 1];
    juce::Colour colour;
    // The negated test also catches NaN, which would otherwise reach the mix below.
    if (! (value > firstStop.position))
        colour = juce::Colour (firstStop.argb);
    else if (value >= lastStop.position)
        colour = juce::Colour (lastStop.argb);
    else
    {
        // The search ends because value is below the last position. For 0.3 it stops at i = 2 with
        // t = 0.5, which gives red 119 and green 65.
        size_t i = 1;
        while (tintStops[i].position < value)
            ++i;
        const auto a = juce::Colour (tintStops[i - 1].argb), b = juce::Colour (tintStops[i].argb);
        const float t = (value - tintStops[i - 1].position) / (tintStops[i].position - tintStops[i - 1].position);
        colour = juce::Colour (tintMix (a.getRed(), b.getRed(), t), tintMix (a.getGreen(), b.getGreen(), t),
                               tintMix (a.getBlue(), b.getBlue(), t), tintMix (a.getAlpha(), b.getAlpha(), t));
    }
    return colour.withAlpha (alpha);
}

void tintOverviewImage (juce::Image& image, const juce::var& values, float start, float end)
{
    const auto* array = values.getArray();
    if (array == nullptr || ! image.isValid())
        return;

    const int n = array->size();
    const int w = image.getWidth();
    const int first = juce::jlimit (0, n, (int) ((float) n * start));
    // The lower limit is first, so an end before start gives an empty range. With 200 values, 0.25
    // to 0.5 selects 50 up to but not including 100.
    const int last = juce::jlimit (first, n, (int) ((float) n * end));
    if (last <= first || w <= 0)
        return;

    const float ratio = (float) (last - first) / (float) w;
    const float step = 1.0f / ratio;
    juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    if (ratio <= 1.0f)
    {
        // Each value covers step columns.
        float p = 0.0f;
        for (int i = first; i < last; ++i)
        {
            const float v = (float) array->getReference (i);
            const float next = std::min (p + step, (float) w);
            // With a step of 2.5 the first value tints columns 0 to 2 and the second 2 to 4; the
            // later one wins the shared column.
            for (int x = (int) p; (float) x < next && x < w; ++x)
                tintColumn (data, x, v);
            p = next;
        }
        return;
    }

    // More values than columns: each column takes the average of the values that fall into it.
    float accumulator = 0.0f;
    int x = 0;
    for (int i = first; i < last;)
    {
        double sum = 0.0;
        int count = 0;
        do
        {
            sum += (double) array->getReference (i++);
            ++count;
            accumulator += step;
        }
        while (accumulator < 1.0f && i < last);
        // The remainder is carried over, so uneven ratios spread out: 8 values on 5 columns give a
        // step of 0.625, and the first three columns average 2, 2 and 1 values.
        accumulator -= 1.0f;
        if (x < w)
            tintColumn (data, x, (float) (sum / count));
        ++x;
    }
}
}
