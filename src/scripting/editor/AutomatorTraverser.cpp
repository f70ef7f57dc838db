/*
 * Turns a focus move into two steps: the focused component is mapped to the action panel that
 * holds it, and that panel is asked for another editor before the neighbouring panels are tried in
 * a circle. Going forward the answer is the panel itself, going back it is the last editor inside
 * a panel. Panels are tested for editors at each call, so those without one are passed over.
 */
#include "scripting/editor/AutomatorTraverser.h"

#include "scripting/ui/builder/ViewEditorTraversal.h"

int AutomatorTraverser::actionIndexOf (juce::Component* current) const
{
    for (int i = 0; i < actions.size(); ++i)
        if (actions.getUnchecked (i) == current || actions.getUnchecked (i)->isParentOf (current))
            return i;
    return -1;
}

juce::Component* AutomatorTraverser::getDefaultComponent (juce::Component*)
{
    for (auto* action : actions)
        if (containsEditor (action))
            return action;
    return nullptr;
}

juce::Component* AutomatorTraverser::getNextComponent (juce::Component* current)
{
    const int index = actionIndexOf (current);
    if (index < 0)
        return getDefaultComponent (nullptr);

    if (auto* editor = nextEditor (actions.getUnchecked (index)))
        return editor;

    // The action that takes the focus hands it to its first editor and scrolls into view.
    for (int step = 1; step <= actions.size(); ++step)
    {
        // The step reaches the list size, so the current action is tried last: from index 2 of 3
        // the order is 0, 1, 2.
        auto* action = actions.getUnchecked ((index + step) % actions.size());
        if (containsEditor (action))
            return action;
    }
    return nullptr;
}

juce::Component* AutomatorTraverser::getPreviousComponent (juce::Component* current)
{
    const int index = actionIndexOf (current);
    if (index < 0)
        return getDefaultComponent (nullptr);

    if (auto* editor = previousEditor (actions.getUnchecked (index)))
        return editor;

    // Adding the size keeps the index from going negative: from index 0 of 3, step 1 gives 2.
    for (int step = 1; step <= actions.size(); ++step)
        if (auto* editor = lastEditor (actions.getUnchecked ((index - step + actions.size()) % actions.size())))
            return editor;
    return nullptr;
}

std::vector<juce::Component*> AutomatorTraverser::getAllComponents (juce::Component*)
{
    std::vector<juce::Component*> all;
    for (auto* action : actions)
        if (containsEditor (action))
            all.push_back (action);
    return all;
}
