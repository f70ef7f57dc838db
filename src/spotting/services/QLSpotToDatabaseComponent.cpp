#include "spotting/services/QLSpotToDatabaseComponent.h"

#include "app/services/QLApplication.h"
#include "foundation/values/QLCFDictionary.h"

#include <boost/make_shared.hpp>

QLSpotToDatabaseComponent::QLSpotToDatabaseComponent (juce::UndoManager* undo) : undoManager (undo)
{
    juce::ignoreUnused (undoManager);
}

QLSpotToDatabaseComponent::~QLSpotToDatabaseComponent() = default;

void QLSpotToDatabaseComponent::setTargetDatabases (const juce::StringArray& names)
{
    targets = names;
    const auto stored = QLApplication::getInstance()->extraPrefs.getProperty ("spotToDBdb", {}).toString();

    if (stored.isNotEmpty() && targets.contains (stored))
        selectedTarget = stored;
    else if (! targets.isEmpty())
        chooseTarget (targets[0]);
    else
        selectedTarget = {};
}

void QLSpotToDatabaseComponent::chooseTarget (const juce::String& name)
{
    selectedTarget = name;
    QLApplication::getInstance()->extraPrefs.setProperty ("spotToDBdb", name, nullptr);
    targetChosen (name);
}

void QLSpotToDatabaseComponent::setFacetFields (const juce::StringArray& names)
{
    facetFields = names;
    facetFields.sort (true);
}

void QLSpotToDatabaseComponent::setTextColumns (const juce::StringArray& names)
{
    textColumns = names;

    juce::NamedValueSet kept;
    for (auto& entry : entries)
        if (textColumns.contains (entry.name.toString()))
            kept.set (entry.name, entry.value);
    entries = kept;
}

void QLSpotToDatabaseComponent::setEntry (const juce::String& field, const juce::String& value)
{
    if (value.isEmpty())
        entries.remove (field);
    else
        entries.set (field, value);
}

boost::shared_ptr<QLCFDictionary> QLSpotToDatabaseComponent::collectEntries() const
{
    if (entries.isEmpty())
        return {};

    auto values = boost::make_shared<QLCFDictionary>();
    for (auto& entry : entries)
        values->setString (entry.value.toString(), entry.name.toString());
    return values;
}

void QLSpotToDatabaseComponent::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::Label::textColourId));
    g.drawText (TRANS ("TARGET DATABASE") + ": " + selectedTarget, getLocalBounds().removeFromTop (30).reduced (8, 0),
                juce::Justification::centredLeft);
}
