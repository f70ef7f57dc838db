#pragma once

#include "QLJuce.h"

/** An effect's power toggle: the customisation's "power" symbol in a 15 x 15 square at the left,
    filled with the tick colour (id 0x1006502, 0xffe95c5c) when on and 0xff9a9a9a when off. Hover
    and press leave the look alone; it never takes keyboard focus. The panel makes it about as wide
    as its title box, so a click on the title toggles the effect. */
class QLOnOffButton : public juce::Button
{
public:
    explicit QLOnOffButton (const juce::String& name);

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    static constexpr juce::uint32 onColour = 0xffe95c5c;
    static constexpr juce::uint32 offColour = 0xff9a9a9a;

    const juce::Path& getShape() const noexcept  { return shape; }

private:
    juce::Path shape;
};
