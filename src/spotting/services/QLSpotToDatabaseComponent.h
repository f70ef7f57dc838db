#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>

#include <memory>

class QLCFDictionary;

/**
    The Tag to Database panel: the TARGET DATABASE, the DUPLICATE BEHAVIOR and the fields to
    ASSIGN TO FIELDS with the values the user types. Its owner (the application controller)
    gives it the databases it may write into, the chosen target's fields and the selection
    count, and runs the copy when the panel signals start.

    This is the panel's face as the controller uses it (the rows and pickers come with the
    spot-list work): the target list selects extraPrefs "spotToDBdb" when that name is offered,
    else the first name (and stores it); the typed values are kept per field. Message thread only.
*/
class QLSpotToDatabaseComponent : public juce::Component
{
public:
    explicit QLSpotToDatabaseComponent (juce::UndoManager* undoManager);
    ~QLSpotToDatabaseComponent() override;

    void setTargetDatabases (const juce::StringArray& names);
    juce::StringArray getTargetDatabases() const  { return targets; }
    juce::String getSelectedTarget() const        { return selectedTarget; }
    /** The user picked a target: stored in "spotToDBdb" and announced. */
    void chooseTarget (const juce::String& name);

    void setFacetFields (const juce::StringArray& names);
    juce::StringArray getFacetFields() const  { return facetFields; }
    /** Rebuilds the field rows from the target's text columns (typed values of kept fields stay). */
    void setTextColumns (const juce::StringArray& names);
    juce::StringArray getTextColumns() const  { return textColumns; }

    void setSelectedCount (int count)  { selectedCount = count; }
    int getSelectedCount() const noexcept  { return selectedCount; }

    /** What the user typed into a field's row. */
    void setEntry (const juce::String& field, const juce::String& value);
    /** The typed field values; an empty pointer when none were typed. */
    boost::shared_ptr<QLCFDictionary> collectEntries() const;

    boost::signals2::signal<void()> startRequested;
    boost::signals2::signal<void (const juce::String& name)> targetChosen;
    boost::signals2::signal<boost::shared_ptr<juce::StringArray> (const juce::String& field)> facetValuesWanted;

    void paint (juce::Graphics& g) override;

private:
    juce::UndoManager* undoManager;
    juce::StringArray targets, facetFields, textColumns;
    juce::String selectedTarget;
    juce::NamedValueSet entries;
    int selectedCount = 0;

    JUCE_DECLARE_NON_COPYABLE (QLSpotToDatabaseComponent)
};
