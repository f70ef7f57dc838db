#pragma once

#include "QLJuce.h"

#include <boost/signals2/signal.hpp>

/**
    The tag browser's family list: one painted row per family object (its display name the
    "tag_type" of its first tag, localised), the selected row filled orange with a notch pointing
    at the tag list.
*/
class SideListBoxModel : public juce::ListBoxModel
{
public:
    explicit SideListBoxModel (const juce::Array<juce::var>& families);

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow (int, bool, juce::Component*) override  { return nullptr; }
    void selectedRowsChanged (int lastRowSelected) override;

    /** The "tag_type" of the family's first tag; empty for -1, a row past the end or a family
        without tags. */
    juce::String getFamilyName (int row) const;

    boost::signals2::signal<void (int)> rowSelected;

    static constexpr juce::uint32 selectedFill = 0xffd7580e;

private:
    juce::Array<juce::var> families;
    juce::Colour textColour;

    JUCE_DECLARE_NON_COPYABLE (SideListBoxModel)
};
