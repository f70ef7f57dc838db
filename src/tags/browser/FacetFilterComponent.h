#pragma once

#include "QLJuce.h"

#include <boost/signals2/signal.hpp>

/**
    One selected tag as a pill: its name centred in a rounded blue frame, a remove button "x"
    shown while the pointer is over a removable pill, and hover reports that show the tag's
    family in the holder's bubble.
*/
class FacetFilterComponent : public juce::Component,
                             private juce::Button::Listener
{
public:
    FacetFilterComponent (const juce::var& tag, bool removable);

    int getPreferredWidth() const;
    juce::var getTag() const  { return tag; }
    juce::Button* getRemoveButton() const noexcept  { return removeButton.get(); }

    juce::Point<int> getTarget() const noexcept  { return target; }
    void setTarget (juce::Point<int> newTarget) noexcept  { target = newTarget; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    boost::signals2::signal<void (FacetFilterComponent*)> removeRequested;
    boost::signals2::signal<void (FacetFilterComponent*, const juce::String&, bool)> hovered;

private:
    void buttonClicked (juce::Button*) override;

    juce::var tag;
    juce::Font font { 13.0f, juce::Font::bold };
    juce::GlyphArrangement nameGlyphs;
    juce::Rectangle<float> nameBounds;
    juce::Point<int> target { -1, -1 };
    std::unique_ptr<juce::TextButton> removeButton;

    JUCE_DECLARE_NON_COPYABLE (FacetFilterComponent)
};
