#pragma once

#include "QLJuce.h"

/**
    The sampler's about box: a dark panel with the sampler's logo (the customisation's "ferrite"
    shape, when it has one) centred at the top and the centred credits below it. The caller gives
    it its size (600 x 250 in the About dialog). While it runs modally, a click outside it ends
    the modal state with 1. Message thread only.
*/
class SamplerAboutBox : public juce::Component
{
public:
    SamplerAboutBox();
    ~SamplerAboutBox() override;

    void paint (juce::Graphics&) override;
    void resized() override {}
    void inputAttemptWhenModal() override;

    const juce::AttributedString& getCredits() const noexcept  { return credits; }
    const juce::Path& getLogo() const noexcept                  { return logo; }
    /** Where paint draws the credits for the box's size (empty in a box too small for them). */
    juce::Rectangle<int> getCreditsArea() const;

    /** The About dialog: a window titled "About" (0xff323030, Escape closes it) holding a box of
        600 x 250, added to the parent and centred at 600 x 310; box and window are deleted when
        the box's modal state ends. Returns the box. */
    static SamplerAboutBox* showAbout (juce::Component& parent);

    static constexpr juce::uint32 backgroundColour = 0xff323030;
    static constexpr juce::uint32 logoColour = 0xffae9378;
    static const char* const developerLine;
    static const char* const thanksLine;
    static const char* const thankedNames;
    static const char* const timeStretchLine;

private:
    juce::AttributedString credits;
    juce::Path logo;
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> fonts;

    JUCE_DECLARE_NON_COPYABLE (SamplerAboutBox)
};
