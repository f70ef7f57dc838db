/*
 * Keeps the names as a small tree inside the application's v5Prefs, replaced whole on each store,
 * so order and duplicates are kept.
 */
#include "widgets/components/LeftPanelSavedState.h"

#include "app/services/QLApplication.h"

juce::StringArray readLeftPanelSavedState()
{
    juce::StringArray names;
    auto app = QLApplication::getInstance();
    const auto saved = app->v5Prefs.getChildWithName ("leftpanelSavedState");
    // With nothing saved both trees are invalid, the loop has no items and the result is empty.
    const auto panel = saved.getChild (0);

    for (const auto& item : panel)
        names.add (item.getProperty ("name").toString());

    return names;
}

void storeLeftPanelSavedState (const juce::StringArray& names)
{
    auto app = QLApplication::getInstance();
    auto saved = app->v5Prefs.getOrCreateChildWithName ("leftpanelSavedState", nullptr);
    // Emptying first puts the new panel at index 0, the only one the reader looks at.
    saved.removeAllChildren (nullptr);

    juce::ValueTree panel ("panel");

    for (const auto& name : names)
        panel.appendChild (juce::ValueTree ("item", { { "name", name } }), nullptr);

    saved.appendChild (panel, nullptr);
}
