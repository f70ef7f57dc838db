#pragma once

#include "QLJuce.h"

class FTFont;

/**
    One tag-shaped button of a layer's shortcut row: the effect's name in the tiny pixel face,
    lit while the effect is on. Clicks fire on mouse-up; a drag of more than 5 pixels hands the
    shortcut to the nearest drag container ("fxshortcut") so that the row can reorder it. It
    never takes keyboard focus. Message thread only.
*/
class QLEffectShortcut : public juce::Button
{
public:
    explicit QLEffectShortcut (const juce::String& name);
    ~QLEffectShortcut() override;

    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    const juce::String& getLabel() const noexcept  { return label; }

    /** The description a shortcut's drag carries. */
    static constexpr const char* dragDescription = "fxshortcut";
    static constexpr int dragThreshold = 5;

    static constexpr juce::uint32 onTopColour = 0xffffaeae, onBottomColour = 0xff9c2d2d, onTextColour = 0xffffff21;
    static constexpr juce::uint32 offTopColour = 0xff525252, offBottomColour = 0xff3c3c3c, offTextColour = 0xffffffff;

private:
    juce::String label;
    // The face registry lives at least as long as the face the label is drawn with.
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> registry;
    juce::ReferenceCountedObjectPtr<FTFont> font;

    JUCE_DECLARE_NON_COPYABLE (QLEffectShortcut)
};
