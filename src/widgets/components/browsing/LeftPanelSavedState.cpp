/*
 * Stores lists of field names as "panel" trees in the preferences tree and reads them back.
 * Writing puts a freshly built panel in place of the old one. ValueTree handles share their data,
 * so a change to a fetched node lands in the preferences directly.
 */
#include "widgets/components/browsing/LeftPanelSavedState.h"

#include "app/preferences/QLApplication.h"

namespace
{
juce::ValueTree leftPanelNode (const char* name)
{
    return QLApplication::getInstance()->v5Prefs.getOrCreateChildWithName (name, nullptr);
}

juce::ValueTree leftPanelBuild (const juce::StringArray& names)
{
    juce::ValueTree panel ("panel");
    for (const auto& name : names)
        panel.appendChild (juce::ValueTree ("item", { { "name", name } }), nullptr);
    return panel;
}

juce::StringArray leftPanelNames (const juce::ValueTree& panel)
{
    juce::StringArray names;
    for (const auto& item : panel)
        names.add (item.getProperty ("name").toString());
    return names;
}
}

void writeLeftPanelSavedState (const juce::StringArray& names)
{
    auto saved = leftPanelNode ("leftpanelSavedState");
    saved.removeAllChildren (nullptr);
    saved.appendChild (leftPanelBuild (names), nullptr);
}

juce::StringArray readLeftPanelSavedState()
{
    // On a fresh node getChild gives an invalid tree, which has no items and so yields an empty
    // list.
    return leftPanelNames (leftPanelNode ("leftpanelSavedState").getChild (0));
}

void writeLeftPanelState (int index, const juce::StringArray& names)
{
    jassert (index >= 0);
    if (index < 0)
        return;

    auto panels = leftPanelNode ("leftpanel");
    // With one panel and index 2, two are added; the third is then swapped for the new list.
    while (panels.getNumChildren() < index + 1)
        panels.appendChild (juce::ValueTree ("panel"), nullptr);
    panels.removeChild (index, nullptr);
    panels.addChild (leftPanelBuild (names), index, nullptr);
}

juce::StringArray readLeftPanelNames (int index)
{
    auto panels = leftPanelNode ("leftpanel");
    if (index < 0 || index >= panels.getNumChildren())
        return {};
    return leftPanelNames (panels.getChild (index));
}
