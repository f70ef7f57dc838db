#pragma once

#include "QLJuce.h"

/**
    The keyboard focus order of the workflow lane: through the editors (text and type-ahead
    editors) of one action, then on to the next action that holds an editor, wrapping from the
    last action to the first (and the other way going back). Made afresh by the lane each time
    JUCE asks, over a copy of the lane's action list at that moment.
*/
class AutomatorTraverser : public juce::ComponentTraverser
{
public:
    explicit AutomatorTraverser (juce::Array<juce::Component*> actionList) : actions (std::move (actionList)) {}

    /** The first action that holds an editor. */
    juce::Component* getDefaultComponent (juce::Component* parent) override;
    juce::Component* getNextComponent (juce::Component* current) override;
    juce::Component* getPreviousComponent (juce::Component* current) override;
    std::vector<juce::Component*> getAllComponents (juce::Component* parent) override;

private:
    int actionIndexOf (juce::Component* current) const;

    juce::Array<juce::Component*> actions;
};
