#pragma once

#include "QLJuce.h"

#include <boost/function.hpp>

/**
    One mark of the marker strip: a line at its position with its name beside it and, for a WAV
    region, a dark box as long as the region. A right press offers "Rename Marker(...)" and
    "Remove Marker(...)"; a double click reports the mark's position to the overview container
    as a click there. The marker display creates the items and wires onRemove and onRename to
    itself; an item lives only until the display's next rebuild.
*/
class QLWaveMarkerItem : public juce::Component
{
public:
    QLWaveMarkerItem (const juce::ValueTree& mark, juce::UndoManager* undoManager);
    ~QLWaveMarkerItem() override;

    boost::function<void (juce::ValueTree)> onRemove;
    boost::function<void (juce::ValueTree)> onRename;

    /** x = inpoint x W; as wide as the label, or as the region when that is wider. */
    void updateBounds (int containerWidth);

    juce::ValueTree getState() const  { return state; }
    float getLabelRight() const;

    /** The right-button menu: 1 "Rename Marker(id)", a separator, 2 "Remove Marker(id)". */
    juce::PopupMenu buildMenu() const;
    /** The answer to that menu (1 rename through the container's prompt, 2 remove). */
    void performMenuItem (int item);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    juce::ValueTree state;
    juce::GlyphArrangement label;
    juce::UndoManager* undoManager = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLWaveMarkerItem)
};
