#pragma once

#include "../SamplerWidgetTestSupport.h"

#include "app/branding/QLCustomization.h"
#include "widgets/freetype/QLFreeType.h"
#include "widgets/freetype/QLProgramFonts.h"

namespace qlsamplertest
{
/** Gives the customisation every shape the sound controls' holders ask for; the caller keeps the
    reference for as long as it builds holders (the customisation goes with its last one). */
inline QLCustomization::Ptr addSoundHolderShapes()
{
    // The program registers its own faces at start-up; the ruler's labels use OneSlot.
    QLProgramFonts::registerOneSlot();
    auto customization = QLCustomization::getInstance();
    int i = 0;
    for (const char* name : { "clock", "loop", "arrowalt", "normaldirectionsingle", "randomdirection", "gear",
                              "waveformline", "power", "scale" })
    {
        juce::Path shape;
        shape.addTriangle (0.0f, 0.0f, 10.0f + (float) i, 5.0f, 0.0f, 10.0f);
        customization->addPath (name, shape);
        ++i;
    }
    return customization;
}

/** Whether any pixel of the area is at least this bright in all three components. */
inline bool areaHasBrightPixel (const juce::Image& image, juce::Rectangle<int> area, int threshold = 170)
{
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (p.getRed() >= threshold && p.getGreen() >= threshold && p.getBlue() >= threshold)
                return true;
        }
    return false;
}
}
