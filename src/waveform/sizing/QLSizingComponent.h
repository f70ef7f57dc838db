#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>
#include <utility>

class QLSizingComponentHandle;
class QLSizingScrollingComponent;

/**
    A horizontal range selector: two handles mark an in and an out point (fractions 0..1 of the
    width) and the bar between them moves the whole range. The sampler's overview viewport puts
    it under its waveform to choose the part of the sound shown, reads and sets the points and
    listens through the callbacks.

    The points live in a "sizing" tree ("inpoint", "outpoint"); every change of the tree reports
    the span and the in point. Dragging keeps the handles at least the minimum gap apart
    ((handle width + 10) / width x 1.5), and the handles narrow as the range does. Message thread
    only.
*/
class QLSizingComponent : public juce::Component,
                          private juce::ValueTree::Listener
{
public:
    enum ColourIds
    {
        handleColourId = 0x1000300,   ///< the handles (the scroll bar's background colour id)
        barColourId = 0x1000301       ///< the bar between them
    };

    QLSizingComponent();
    ~QLSizingComponent() override;

    /** out - in, after every change of the sizing tree. */
    std::function<void (float)> onSpanChanged;
    /** The in point, after every change of the sizing tree and every bar drag. */
    std::function<void (float)> onInPointChanged;
    /** The range a double-click on the bar returns to. */
    std::function<std::pair<float, float>()> rangeProvider;

    float getInPoint() const;
    float getOutPoint() const;
    /** Fractions outside 0..1 are asserted and applied as they are. */
    void setInPoint (float fraction);
    void setOutPoint (float fraction);
    /** Both clamped to 0..1, then laid out as on a resize. */
    void applyRange (float in, float out);
    /** applyRange, then both points derived again from where the bar lies. */
    void setRange (float in, float out);
    /** Stores both points (clamped to 0..1, without the drag gap), places the handles at them
        and moves the bar so that its middle lies at centre x the width (kept inside the
        component). The points stay as stored: the bar's next drag takes them from where it lies. */
    void setRange (float in, float out, float centre);
    void resetRange();

    void setHandleWidth (int pixels);
    int getHandleWidth() const noexcept  { return handleWidth; }
    float getMinimumGap() const;

    /** Called by the handles and the bar after each drag. */
    void layoutFromHandle (juce::Component* handle);
    void barMoved();

    juce::Component& getLeftHandle() const noexcept;
    juce::Component& getRightHandle() const noexcept;
    juce::Component& getBar() const noexcept;
    juce::ValueTree getSizingTree() const  { return tree; }

    void resized() override;

private:
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;
    void storeInPoint (float value);
    void storeOutPoint (float value);
    void placeBar();

    float inPoint = 0.0f, outPoint = 1.0f;
    int handleWidth = 20;
    std::unique_ptr<QLSizingComponentHandle> leftHandle;
    std::unique_ptr<QLSizingScrollingComponent> bar;
    std::unique_ptr<QLSizingComponentHandle> rightHandle;
    juce::ValueTree tree { "sizing" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLSizingComponent)
};
