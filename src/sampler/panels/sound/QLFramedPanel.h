#pragma once

#include "QLJuce.h"

/**
    The framed look of the sound controls' holders: a rounded box (corner 4) with a grey
    top-to-bottom gradient and a black edge, and an optional title reading upwards along the left
    edge. A box 4 pixels high or less is not drawn at all; the title needs 96 pixels.
*/
namespace QLFramedPanel
{
    /** The frame and, when not empty, the title, for a component of width x height. */
    void paint (juce::Graphics& g, int width, int height, const juce::String& title);
    /** The frame alone over the given rectangle (drawn whatever its height). */
    void paintBox (juce::Graphics& g, juce::Rectangle<float> box);

    constexpr int minimumHeight = 5;
    constexpr int titleMinimumHeight = 96;
    constexpr juce::uint32 titleColour = 0xffebeaea;
}
