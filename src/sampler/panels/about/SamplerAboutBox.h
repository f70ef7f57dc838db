#pragma once

#include "QLJuce.h"

/**
    The sampler's about box: the sampler's logo at the top and the credits centred below it, on a
    dark panel. The caller sizes it (the main page's "About Ferrite" item shows it at 600 x 250 in
    a dialog window) and runs it modally; a click outside the box while it is the foremost modal
    component closes it with the result 1.
*/
class SamplerAboutBox : public juce::Component
{
public:
    SamplerAboutBox();
    ~SamplerAboutBox() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void inputAttemptWhenModal() override;

    /** Where the credits are drawn in a box of that size (empty when it is too small for them). */
    static juce::Rectangle<int> getCreditsArea (int width, int height);

    const juce::AttributedString& getCredits() const noexcept  { return credits; }
    const juce::Path& getLogo() const noexcept                  { return logo; }

private:
    juce::AttributedString credits;
    juce::Path logo;

    JUCE_DECLARE_NON_COPYABLE (SamplerAboutBox)
};
