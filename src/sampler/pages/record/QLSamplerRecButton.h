#pragma once

#include "QLJuce.h"

/**
    The sampler page's record button: a toggle drawn as the customisation's record icon in the
    colour of its state. Its stems look (the page's "writeStems" setting) swaps icon and colours:

        plain  "samplerrec"       on 0xffff3e09, off 0xff757575
        stems  "samplerrecstems"  on 0xffba3916, off 0xffc3c36f
*/
class QLSamplerRecButton : public juce::Button
{
public:
    /** A toggle fired on mouse down that takes no focus, with the tooltip "Record audition stream
        to disk"; plain look. */
    explicit QLSamplerRecButton (const juce::String& name = "samplerrecbutton");

    void setStemsMode (bool stems);
    bool isStemsMode() const noexcept  { return stemsMode; }

    juce::Colour getOnColour() const noexcept   { return onColour; }
    juce::Colour getOffColour() const noexcept  { return offColour; }
    const juce::Path& getCurrentIcon() const noexcept  { return *currentIcon; }
    const juce::Path& getIcon (bool stems) const noexcept  { return stems ? stemsIcon : plainIcon; }

    /** The icon in the colour of the state; nothing while the plain icon is empty. */
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

private:
    juce::Path plainIcon, stemsIcon;
    const juce::Path* currentIcon = &plainIcon;
    juce::Colour onColour, offColour;
    bool stemsMode = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLSamplerRecButton)
};
