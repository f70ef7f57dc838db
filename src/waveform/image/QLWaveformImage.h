#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>

/**
    Draws overview blocks into a picture: a cleared ARGB image on which every channel's block is
    drawn in one colour, each channel in its own lane, top to bottom. The results-list pictures,
    the server upload's pictures and the overview display use it.

    This is the picture the rest of the program asks for; the overview display's drawing options
    are still to come.
*/
class QLWaveformImage
{
public:
    using Block = boost::shared_ptr<juce::MemoryBlock>;
    using Blocks = juce::Array<Block>;

    /** A null image when the size is not positive or there is nothing to draw. */
    static juce::Image render (const Blocks& blocks, int width, int height, juce::Colour colour, float verticalScale);
};
