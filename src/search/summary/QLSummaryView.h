#pragma once

#include "QLJuce.h"

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <memory>

class QLInterfaceButton;
class QLSummaryTreeViewRootItem;

/**
    The "Summary" tab of the browser's lower panel: the distinct values of one field over the
    current search as a tree (a folder tree for paths, swatches for track colours). A click on a
    value searches for it, the "Scene Lookup" button offers the values of "Scene" in a menu, and
    a right-click exports the list as text. The main content creates it once, installs the
    callbacks and hands it the values that the application controller computes.
*/
class QLSummaryView : public juce::Component,
                      private juce::ComboBox::Listener,
                      private juce::ValueTree::Listener
{
public:
    using SharedStrings = boost::shared_ptr<juce::StringArray>;

    /** colourPreferences holds "summaryBGColor" and "summaryTextColor"; an invalid tree means
        the application's colour preferences. */
    explicit QLSummaryView (juce::ValueTree colourPreferences = {});
    ~QLSummaryView() override;

    /** A value picked in the tree, with the current field. */
    boost::function<void (const juce::String& field, const juce::String& value)> valueChosen;
    /** Another field picked in the combo box. */
    boost::function<void (const juce::String& field)> fieldChosen;
    /** The values of a field over the current search, for the scene lookup (none: no menu). */
    boost::function<SharedStrings (const juce::String& field)> fieldValuesQuery;
    /** A value picked in the scene lookup menu, with its field; the owner binds it to the same
        search as valueChosen. */
    boost::function<void (const juce::String& field, const juce::String& value)> fieldValueChosen;

    void setFieldNames (SharedStrings names, const juce::String& selectedName);
    /** separator 0 for a flat list, '/' for paths; an empty list keeps the tree as it was. */
    void setSummaryValues (SharedStrings values, juce::juce_wchar separator, bool colourList);

    /** The field the combo box shows, empty when none. */
    juce::String getCurrentField() const;

    /** Writes the value list to `file` (its extension forced to ".txt"): the values joined by
        single CR bytes, UTF-8, no byte-order mark, written to a temporary file that is then
        moved over the target. Returns an error text, empty on success. Reports nothing itself. */
    juce::String writeExport (const juce::File& file) const;
    /** The "Export List" action: asks for a file and writes it, asking again before a forced
        ".txt" name replaces another existing file, and tells the user when writing fails. */
    void exportList();
    /** The "Scene Lookup" button's action: the values of "Scene" in a menu, when the view's
        field names hold "Scene" (with that case) and fieldValuesQuery answers with a list. A
        chosen value goes to fieldValueChosen with the field "Scene". */
    void showSceneLookup();
    /** The values the lookup offers, in natural order ignoring case; false when it offers no
        menu. */
    bool getSceneLookupValues (juce::StringArray& sorted) const;
    /** The lookup menu: the header "<field> Summary", then item n + 1 for value n. */
    static juce::PopupMenu createSceneMenu (const juce::String& field, const juce::StringArray& sorted);
    /** The menu's answer: 0 (dismissed) and results outside the values change nothing. */
    void sceneChosen (const juce::StringArray& sorted, int result);

    juce::TreeView& getTreeView() noexcept          { return tree; }
    juce::ComboBox& getFieldBox() noexcept          { return fieldBox; }
    juce::Component& getSceneButton() noexcept;
    QLSummaryTreeViewRootItem* getRootItem() const noexcept  { return rootItem.get(); }

    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void comboBoxChanged (juce::ComboBox*) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void applyColours();
    void onValuesChosen (const juce::var& values);

    juce::ComboBox fieldBox;
    std::unique_ptr<QLInterfaceButton> sceneButton;
    juce::TreeView tree { "summarytv" };
    SharedStrings fieldNames;
    SharedStrings values;
    std::shared_ptr<QLSummaryTreeViewRootItem> rootItem;
    juce::ValueTree colours;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QLSummaryView)
};
