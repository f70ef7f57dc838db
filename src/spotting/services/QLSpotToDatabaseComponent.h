#pragma once

#include "QLJuce.h"

#include <boost/shared_ptr.hpp>
#include <boost/signals2.hpp>

#include <functional>
#include <memory>

class QLCFDictionary;
class QLHQDatabaseSelector;
class QLHelpButton;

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

    //==============================================================================
    // The list of fields and choices ("ASSIGN TO FIELDS"): a tree of type "choices" whose
    // children (fields) and grandchildren (choices) are "item" nodes with a "name"; choices
    // carry "checked", and "rename" = 1 while their name is edited. Edits go through the undo
    // manager given at construction.
    juce::ValueTree getEntries() const  { return entriesTree; }
    /** The field names that may be assigned; an empty pointer leaves out "New Field to Assign". */
    void setAssignableFields (std::shared_ptr<juce::StringArray> names)  { assignableFields = std::move (names); }

    /** Unticks every choice. */
    void clearSelections();
    /** The list as JSON: an array of fields, each {"name", "checked", "children": [...]}. */
    juce::var entriesToJson() const;
    /** Replaces the list from a JSON text file; "Load Error" when the text is not JSON. */
    bool importList (const juce::File& file);
    /** Writes the list into the file (UTF-8, CR LF, no byte-order mark) and makes it the newest
        recent file. */
    bool exportList (const juce::File& file);
    /** The file heads "spotdbrecents" (five at most). */
    void addRecentFile (const juce::File& file);
    /** The recent paths, newest first; null when there are none. */
    std::shared_ptr<juce::StringArray> getRecentFiles() const;
    juce::StringArray getEntryNames() const;
    /** Orders every level by name in natural order ("a2" before "a10"), equal names kept. */
    void sortEntries();

    /** The options menu: "New Field to Assign", "Clear Selections", "Export to Text", "Import
        List" and "Open Recent". */
    juce::PopupMenu buildOptionsMenu() const;
    void handleOptionsResult (int result);
    /** The target database picked in the selector; remembered in "spotToDBdb" when asked. */
    void chooseTargetDatabase (const juce::String& name, bool remember);
    /** Told the name of each chosen target database. */
    std::function<void (const juce::String& name)> databaseChosen;

    /** A choice's own menu: "New Item", "Rename", "Delete Item". */
    static juce::PopupMenu buildRowMenu();
    void handleRowMenuResult (juce::ValueTree row, int result);
    /** The field header's "additem" button. */
    void addItemToField (juce::ValueTree field);
    /** The field header's "trash" button: asks first. */
    void trashField (juce::ValueTree field);
    /** The field header's menu: "Add Item to this Field", "Delete this Field", "Paste from Clipboard". */
    static juce::PopupMenu buildHeaderMenu();
    void handleHeaderMenuResult (juce::ValueTree field, int result);
    /** One choice per line of the clipboard text, added to the field. */
    void pasteFromClipboard (juce::ValueTree field);
    /** The pieces a pasted text gives: split at line ends (CR and LF each), not inside double
        quotes; empty pieces kept, none for an empty text. */
    static juce::StringArray splitPastedText (const juce::String& text);
    /** A finished name edit of the row: the name set (through the undo manager), editing ended. */
    void finishNameEdit (juce::ValueTree row, const juce::String& text);

    QLHQDatabaseSelector& getDatabaseSelector() noexcept  { return *databaseSelector; }

    boost::signals2::signal<void()> startRequested;
    boost::signals2::signal<void (const juce::String& name)> targetChosen;
    boost::signals2::signal<boost::shared_ptr<juce::StringArray> (const juce::String& field)> facetValuesWanted;

    void paint (juce::Graphics& g) override;

    void resized() override;

private:
    juce::ValueTree recentFilesTree() const;
    void showOptionsMenu();

    juce::ValueTree entriesTree { "choices" };
    std::shared_ptr<juce::StringArray> assignableFields;
    std::unique_ptr<QLHQDatabaseSelector> databaseSelector;
    std::unique_ptr<juce::TextButton> optionsButton;
    juce::UndoManager* undoManager;
    juce::StringArray targets, facetFields, textColumns;
    juce::String selectedTarget;
    juce::NamedValueSet entries;
    int selectedCount = 0;

    JUCE_DECLARE_NON_COPYABLE (QLSpotToDatabaseComponent)
};

/** The look of the list rows' toggle buttons: a filled, outlined box inset by 4 pixels with the
    text centred over it; a button under 9 pixels high draws nothing. */
class QLSpotToDatabaseToggleLookAndFeel : public juce::LookAndFeel_V3
{
public:
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isMouseOver, bool isButtonDown) override;
};

/** Natural order of two names: runs of digits compare by their value. */
int compareSpotChoiceNames (const juce::String& a, const juce::String& b);
