#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>

class QLFlexNode;
class TextEditComponent;

/**
    What the field word lists need of a library: its facet tables and a field's distinct values.
    The results list fills it from the current database controller (which stands above this
    library); an empty function gives nothing.
*/
struct TypeAheadDatabase
{
    std::function<juce::StringArray()> facetTableNames;
    std::function<juce::StringArray (const juce::String& field)> distinctValues;
};

/** Fills the editor's word list for a metadata field from the sources the "Autosuggest" page
    turns on: the UCS CatIDs, categories and subcategories of the "catids" tree; for a facet
    field the "metatags" words and the values already in the library ("Microphone" split at
    commas), sorted ignoring case. Leaves the editor alone (spelling completions) for any other
    field. Message thread. */
void customizeTypeAhead (TextEditComponent* editor, const TypeAheadDatabase* database, const juce::String& field);

/**
    The "Autosuggest" page of the preferences window: whether field editors complete words at
    all ("typeahead") and from which sources ("typeaheaducs", "typeaheadmetatag",
    "typeaheadtabledata"); the source toggles and their help are enabled only while completion
    is on. Made by the controller's page factory and owned by the window's tab holder.
*/
class QLTypeAheadPrefs : public juce::Component,
                         private juce::Value::Listener
{
public:
    QLTypeAheadPrefs();
    ~QLTypeAheadPrefs() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::ToggleButton& getEnableToggle() noexcept    { return enable; }
    juce::ToggleButton& getUCSToggle() noexcept       { return ucs; }
    juce::ToggleButton& getMetatagToggle() noexcept   { return metatag; }
    juce::ToggleButton& getFieldToggle() noexcept     { return fieldData; }
    juce::Label& getHelpLabel() noexcept              { return help; }

private:
    void valueChanged (juce::Value&) override;

    std::unique_ptr<QLFlexNode, void (*) (QLFlexNode*)> layout;
    juce::ToggleButton enable { "ENABLE AUTOCOMPLETE" }, ucs { "USE UCS SUGGESTIONS" };
    juce::ToggleButton fieldData { "USE FIELD SUGGESTIONS" };
    juce::Label help { "tableHelp" };
    juce::ToggleButton metatag { "USE METATAG SUGGESTIONS" };
    juce::Path ucsLogo;
    juce::Value watched;

    JUCE_DECLARE_NON_COPYABLE (QLTypeAheadPrefs)
};
