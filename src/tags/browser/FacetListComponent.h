#pragma once

#include "QLJuce.h"

#include <boost/function.hpp>

/**
    One row of the tag list: the tag's name, its record count (" (12)" on a narrow row,
    " (12 records)" on one wider than 300), and for a tag with sub-tags a ">" button whose menu
    lists them. A click on the name reports the tag; choosing a sub-tag reports that one.
*/
class FacetListComponent : public juce::Component,
                           private juce::Button::Listener
{
public:
    explicit FacetListComponent (const juce::var& tag);

    void setItem (const juce::var& tag);
    const juce::var& getItem() const noexcept  { return tag; }

    /** The count text drawn after the name for a row of this width (empty for no count). */
    static juce::String countText (int count, int width);
    /** The sub-tag menu of a tag: its header and one item per sub-tag, ids from 1. */
    static juce::PopupMenu subTagMenu (const juce::var& tag);

    /** Whether a press at x reports the tag. */
    bool reportsClickAt (int x) const;

    juce::TextButton& getSubTagButton() noexcept  { return subTagButton; }
    float getTextWidth() const noexcept  { return nameBounds.getWidth(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override  { repaint(); }
    void mouseExit (const juce::MouseEvent&) override   { repaint(); }

    boost::function<void (const juce::var&)> clicked;

private:
    void buttonClicked (juce::Button*) override;

    juce::GlyphArrangement nameGlyphs;
    juce::Rectangle<float> nameBounds;
    juce::Colour textColour;
    juce::var tag;
    juce::TextButton subTagButton { ">" };

    JUCE_DECLARE_NON_COPYABLE (FacetListComponent)
};
