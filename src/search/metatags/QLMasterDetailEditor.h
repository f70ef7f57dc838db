#pragma once

#include "QLJuce.h"

#include <functional>
#include <memory>

class MetaTagModel;
class QLFlexNode;
class QLInterfaceButton;
class QLYogaResizableLayoutBar;

/** The metatag editor: the tags of the metatag tree on the left, the entries of the selected tag
    on the right, "+" and "-" under each list, in-place renaming (which keeps siblings sorted by
    name) and pasting entries from the clipboard. Every burst of changes to the tree ends in one
    `onChange` call, through which the owner stores "metatags.json". Owned by the application
    controller's metatag window; edits the preferences' metatag tree in place. */
class QLMasterDetailEditor : public juce::Component,
                             private juce::ValueTree::Listener,
                             private juce::AsyncUpdater
{
public:
    explicit QLMasterDetailEditor (const juce::ValueTree& metatags);
    ~QLMasterDetailEditor() override;

    /** Called with the tree after each burst of changes. */
    std::function<void (const juce::ValueTree&)> onChange;

    /** Shows a pop-up menu and hands the chosen id (0 when dismissed) on; tests answer it. */
    std::function<void (juce::PopupMenu&, std::function<void (int)>)> showMenu;

    /** The names offered when adding a tag; without any, "+" adds an "Untitled" tag to rename. */
    void setFieldNames (const juce::StringArray& names)  { fieldNames = names; }

    juce::ListBox& getTagList() noexcept    { return tagList; }
    juce::ListBox& getEntryList() noexcept  { return entryList; }
    juce::Button& getAddTagButton() noexcept;
    juce::Button& getDeleteTagButton() noexcept;
    juce::Button& getAddEntryButton() noexcept;
    juce::Button& getDeleteEntryButton() noexcept;

    void addTag();
    void deleteSelectedTags();
    void addEntry();
    void deleteSelectedEntries();
    /** The paste button: appends the clipboard's items to the field selected on the left; says
        "No Selection" or "No Content" instead when there is no field or no list. */
    void pasteIntoSelectedField();

    /** The tag list's selection: shows the entries of the tag, or none for an invalid tree. */
    void setDetailTree (const juce::ValueTree& tag);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void insertTag (const juce::String& name, bool rename);
    static void removeSelectedRows (juce::ListBox& list, juce::ValueTree parent);
    void startRenameOfRow (juce::ListBox& list, int row);

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void handleAsyncUpdate() override;

    juce::ValueTree metatags;
    juce::StringArray fieldNames;
    std::unique_ptr<MetaTagModel> tagModel, entryModel;
    juce::ListBox tagList { "masterview" }, entryList { "detailview" };
    juce::TextButton addTagButton { "+" }, deleteTagButton { "-" }, addEntryButton { "+" }, deleteEntryButton { "-" };
    std::unique_ptr<QLInterfaceButton> pasteButton;
    std::unique_ptr<QLYogaResizableLayoutBar> resizeBar;
    QLFlexNode* root = nullptr;

    JUCE_DECLARE_NON_COPYABLE (QLMasterDetailEditor)
};

/** The order in which the editor sorts tags and entries: their "name" compared by character
    code, so upper case comes before lower case ("Zed" before "apple"); -1 when a goes first, 1
    when b does, 0 for equal names. */
int compareMetatagNames (const juce::ValueTree& a, const juce::ValueTree& b);
