/*
 * Runs xwd, collects its whole output in memory and decodes it into an RGB image. A program that
 * cannot start, a short or unexpected dump, or another pixel size gives a null image, so callers
 * check isValid() first.
 */
#pragma once

#include "QLJuce.h"

namespace qltest
{
/** The X screen of a display, read from an `xwd -root` capture (ZPixmap, 24 or 32 bits
    per pixel, either byte order). */
inline juce::Image captureScreen (const juce::String& display)
{
    juce::ChildProcess xwd;
    if (! xwd.start (juce::StringArray { "xwd", "-display", display, "-root", "-silent" }, juce::ChildProcess::wantStdOut))
        return {};

    juce::MemoryBlock dump;
    {
        /* The stream trims dump to the bytes really written when it is destroyed, so this scope
           must close before getSize() is relied on. */
        juce::MemoryOutputStream out (dump, false);
        char buffer[65536];
        for (;;)
        {
            const auto n = xwd.readProcessOutput (buffer, (int) sizeof (buffer));
            if (n <= 0)
                break;
            out.write (buffer, (size_t) n);
        }
    }

    const auto* bytes = static_cast<const juce::uint8*> (dump.getData());
    auto field = [&] (int index) -> juce::uint32
    {
        /* Header words are read most significant byte first, whatever the byte order of the
           pixels. */
        const auto* p = bytes + index * 4;
        return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | p[3];
    };

    if (dump.getSize() < 100 || field (1) != 7 || field (2) != 2)
        return {};

    const auto headerSize = (size_t) field (0);
    const int width = (int) field (4), height = (int) field (5);
    const bool msbFirst = field (7) != 0;
    const int bitsPerPixel = (int) field (11);
    const auto bytesPerLine = (size_t) field (12);
    const auto colours = (size_t) field (19);
    const auto pixels = headerSize + colours * 12;

    if ((bitsPerPixel != 32 && bitsPerPixel != 24) || dump.getSize() < pixels + bytesPerLine * (size_t) height)
        return {};

    juce::Image image (juce::Image::RGB, width, height, false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    const int step = bitsPerPixel / 8;

    for (int y = 0; y < height; ++y)
    {
        /* Lines lie bytesPerLine apart, which may be more than width * step because of padding. */
        const auto* line = bytes + pixels + bytesPerLine * (size_t) y;
        for (int x = 0; x < width; ++x)
        {
            const auto* p = line + x * step;
            juce::uint32 value = 0;
            /* Builds the value from its lowest byte up: 56 34 12 00 with msbFirst false and 00 12
               34 56 with it true both give 0x123456, so red 0x12, green 0x34 and blue 0x56. */
            for (int b = 0; b < step; ++b)
                value |= (juce::uint32) p[msbFirst ? step - 1 - b : b] << (8 * b);
            data.setPixelColour (x, y, juce::Colour ((juce::uint8) (value >> 16), (juce::uint8) (value >> 8), (juce::uint8) value));
        }
    }

    return image;
}
}
